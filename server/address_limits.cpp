/*
 * Keeps an open-connection count and a token bucket per key, in a state shared by the limiter and
 * the slots it hands out. A slot may therefore outlive the limiter and still give its count back.
 * The two limits are independent: acquire counts, allow_connect paces, and prune drops entries
 * that neither needs.
 */
#include "address_limits.h"

#include <algorithm>

namespace mirl::server {

AddressLimits::Slot& AddressLimits::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    release();
    state_ = std::move(other.state_);
    key_ = std::move(other.key_);
  }
  return *this;
}

void AddressLimits::Slot::release() {
  if (!state_) return;
  auto it = state_->entries.find(key_);
  // prune keeps entries with connections, so a held slot normally finds its own.
  if (it != state_->entries.end() && it->second.connections > 0) --it->second.connections;
  state_.reset();
}

AddressLimits::AddressLimits(std::size_t max_per_address, unsigned connects_per_minute)
    : state_(std::make_shared<State>(State{max_per_address, connects_per_minute, {}})) {}

AddressLimits::Slot AddressLimits::acquire(const std::string& key) {
  Entry& entry = state_->entries[key];
  if (state_->max_per_address && entry.connections >= state_->max_per_address) return Slot{};
  ++entry.connections;
  return Slot{state_, key};
}

bool AddressLimits::allow_connect(const std::string& key, TokenBucket::clock::time_point now) {
  if (!state_->connects_per_minute) return true;
  auto [it, fresh] = state_->entries.try_emplace(key);
  if (fresh || it->second.connects.unlimited()) {
    // A fifth of a minute's allowance may come at once: a household's devices reconnecting together.
    double capacity = std::max(10.0, state_->connects_per_minute / 5.0);
    // 300 a minute gives 5 tokens a second and a burst of 60; 30 a minute would give 6, so the
    // floor of 10 applies.
    it->second.connects = TokenBucket(state_->connects_per_minute / 60.0, capacity, now);
  }
  return it->second.connects.try_take(1, now);
}

void AddressLimits::prune(TokenBucket::clock::time_point now) {
  for (auto it = state_->entries.begin(); it != state_->entries.end();) {
    if (it->second.connections == 0 && it->second.connects.full(now))
      it = state_->entries.erase(it);
    else
      ++it;
  }
}

}  // namespace mirl::server
