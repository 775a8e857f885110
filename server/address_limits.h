// Connection counts and connection rates per client address.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "token_bucket.h"

namespace mirl::server {

/// Per-address bookkeeping. Single-threaded: every call comes from the event loop.
class AddressLimits {
  struct Entry {
    std::size_t connections = 0;
    TokenBucket connects;
  };
  struct State {
    std::size_t max_per_address;
    unsigned connects_per_minute;
    std::unordered_map<std::string, Entry> entries;
  };

 public:
  /// One counted connection; the count drops when the slot goes.
  class Slot {
   public:
    Slot() = default;
    Slot(Slot&& other) noexcept : state_(std::move(other.state_)), key_(std::move(other.key_)) {}
    Slot& operator=(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { release(); }
    explicit operator bool() const { return state_ != nullptr; }
    void release();

   private:
    friend class AddressLimits;
    Slot(std::shared_ptr<State> state, std::string key) : state_(std::move(state)), key_(std::move(key)) {}
    std::shared_ptr<State> state_;
    std::string key_;
  };

  /// `max_per_address` 0 or `connects_per_minute` 0 turn that limit off.
  AddressLimits(std::size_t max_per_address, unsigned connects_per_minute);

  /// Counts a connection for `key`; an empty slot when the address already has its maximum.
  Slot acquire(const std::string& key);

  /// Takes one relay connection from the address's rate; false when it is used up.
  bool allow_connect(const std::string& key, TokenBucket::clock::time_point now);

  /// Forgets addresses with no connection and a full rate.
  void prune(TokenBucket::clock::time_point now);

  std::size_t tracked() const { return state_->entries.size(); }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace mirl::server
