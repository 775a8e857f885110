/*
 * Compares targets as raw text, without decoding or trimming, so a room's name is exactly the
 * bytes after the prefix.
 */
#include "room_name.h"

namespace mirl::server {

bool is_room_name(std::string_view text) {
  if (text.size() != kRoomNameLength) return false;
  for (char c : text) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string_view> relay_room_of(std::string_view target) {
  if (target.substr(0, kRelayPrefix.size()) != kRelayPrefix) return std::nullopt;
  // Still a view into `target`, so it lives no longer than the caller's buffer.
  std::string_view room = target.substr(kRelayPrefix.size());
  if (!is_room_name(room)) return std::nullopt;
  return room;
}

bool is_relay_target(std::string_view target) {
  constexpr std::string_view base = "/relay";
  if (target.substr(0, base.size()) != base) return false;
  if (target.size() == base.size()) return true;
  // "/relay/x" and "/relay?x" count, "/relayed" does not.
  char next = target[base.size()];
  return next == '/' || next == '?' || next == '#';
}

}  // namespace mirl::server
