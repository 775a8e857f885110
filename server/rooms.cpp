#include "rooms.h"

#include <algorithm>

namespace mirl::server {

std::size_t Rooms::size_of(std::string_view room) const {
  auto it = rooms_.find(room);
  return it == rooms_.end() ? 0 : it->second.size();
}

void Rooms::join(std::string_view room, RelayPeer* peer) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) {
    it = rooms_.emplace(std::string(room), std::vector<RelayPeer*>{}).first;
    metrics_.rooms = rooms_.size();
    if (observer_) observer_->room_opened(room);
  }
  it->second.push_back(peer);
}

void Rooms::leave(std::string_view room, RelayPeer* peer) {
  auto it = rooms_.find(room);
  if (it == rooms_.end()) return;
  auto& members = it->second;
  auto at = std::find(members.begin(), members.end(), peer);
  if (at == members.end()) return;
  *at = members.back();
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
  for (RelayPeer* peer : it->second)
    if (peer != from) peer->deliver(frame);
}

std::vector<std::string> Rooms::names() const {
  std::vector<std::string> out;
  out.reserve(rooms_.size());
  for (const auto& [name, members] : rooms_) out.push_back(name);
  return out;
}

}  // namespace mirl::server
