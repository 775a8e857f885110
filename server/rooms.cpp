/*
 * Holds bare pointers to peers, so a peer has to leave before it is destroyed. An entry lives from
 * a room's first join to its last leave, and the observer, if set, hears of both. Frames are
 * delivered synchronously, so a peer can leave from inside its own deliver; such a leave only
 * blanks its place, and tidy removes it when the outermost broadcast ends.
 */
#include "rooms.h"

#include <algorithm>

namespace mirl::server {

// Reads `live`, since the vector also counts blanked places during a broadcast.
std::size_t Rooms::size_of(std::string_view room) const {
  auto it = rooms_.find(room);
  return it == rooms_.end() ? 0 : it->second.live;
}

void Rooms::join(std::string_view room, RelayPeer* peer) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) {
    it = rooms_.emplace(std::string(room), Room{}).first;
    metrics_.rooms = rooms_.size();
    if (observer_) observer_->room_opened(room);
  }
  it->second.members.push_back(peer);
  ++it->second.live;
}

void Rooms::leave(std::string_view room, RelayPeer* peer) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) return;
  auto& members = it->second.members;
  auto at = std::find(members.begin(), members.end(), peer);
  // Stops a second leave by the same peer from lowering `live` again.
  if (at == members.end()) return;
  --it->second.live;
  if (broadcasting_) {
    *at = nullptr;
    if (std::find(untidy_.begin(), untidy_.end(), it->first) == untidy_.end()) untidy_.push_back(it->first);
    return;
  }
  *at = members.back();
  // The last member has filled the gap: nothing is shifted, but order is not kept.
  members.pop_back();
  if (members.empty()) {
    // The observer may look the room up again: tell it once the room is gone.
    std::string name = it->first;
    rooms_.erase(it);
    metrics_.rooms = rooms_.size();
    if (observer_) observer_->room_closed(name);
  }
}

void Rooms::broadcast(std::string_view room, const RelayPeer* from, const FramePtr& frame) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) return;
  ++broadcasting_;
  auto& members = it->second.members;
  // By index: the vector does not move while a broadcast runs (nobody joins).
  for (std::size_t i = 0; i < members.size(); ++i) {
    RelayPeer* peer = members[i];
    if (peer && peer != from) peer->deliver(frame);
  }
  // A counter rather than a flag: an inner broadcast must not shrink a vector that an outer one is
  // still indexing.
  if (--broadcasting_ == 0 && !untidy_.empty()) tidy();
}

void Rooms::tidy() {
  std::vector<std::string> rooms;
  // Swapped out first, so the loop is undisturbed if an observer causes new entries, and `name`
  // outlives the erased room.
  rooms.swap(untidy_);
  for (const auto& name : rooms) {
    auto it = rooms_.find(name);
    if (it == rooms_.end()) continue;
    auto& members = it->second.members;
    members.erase(std::remove(members.begin(), members.end(), nullptr), members.end());
    if (members.empty()) {
      rooms_.erase(it);
      metrics_.rooms = rooms_.size();
      if (observer_) observer_->room_closed(name);
    }
  }
}

std::vector<std::string> Rooms::names() const {
  std::vector<std::string> out;
  out.reserve(rooms_.size());
  for (const auto& [name, room] : rooms_) out.push_back(name);
  return out;
}

}  // namespace mirl::server
