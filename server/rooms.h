// The rooms of this node and who is in them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "frame.h"
#include "metrics.h"

namespace mirl::server {

/// A connection that frames can be handed to.
class RelayPeer {
 public:
  /// Queues `frame` for sending. It may leave its room (a reader that does
  /// not read is dropped on the spot); it must not join one.
  virtual void deliver(const FramePtr& frame) = 0;

 protected:
  ~RelayPeer() = default;
};

/// Told when a room gets its first member on this node and loses its last.
class RoomObserver {
 public:
  virtual void room_opened(std::string_view room) = 0;
  virtual void room_closed(std::string_view room) = 0;

 protected:
  ~RoomObserver() = default;
};

/// Room name → members. Single-threaded, like everything on the event loop.
class Rooms {
 public:
  explicit Rooms(Metrics& metrics) : metrics_(metrics) {}

  void set_observer(RoomObserver* observer) { observer_ = observer; }

  /// Members of `room` on this node.
  std::size_t size_of(std::string_view room) const;
  void join(std::string_view room, RelayPeer* peer);
  void leave(std::string_view room, RelayPeer* peer);
  /// Hands `frame` to every member of `room` but `from` (null for frames
  /// that came from another node).
  void broadcast(std::string_view room, const RelayPeer* from, const FramePtr& frame);
  std::size_t count() const { return rooms_.size(); }
  /// Every room with a member, for subscribing again after Redis came back.
  std::vector<std::string> names() const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  struct Room {
    std::vector<RelayPeer*> members;  // null where a member left during a broadcast
    std::size_t live = 0;
  };
  void tidy();

  Metrics& metrics_;
  RoomObserver* observer_ = nullptr;
  std::unordered_map<std::string, Room, Hash, std::equal_to<>> rooms_;
  // While a broadcast walks a room, leaving only blanks the member's place;
  // the room is tidied (and closed, if empty) once the walk is over.
  int broadcasting_ = 0;
  std::vector<std::string> untidy_;
};

}  // namespace mirl::server
