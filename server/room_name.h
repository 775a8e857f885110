// Room names and the relay's request targets.
#pragma once

#include <optional>
#include <string_view>

namespace mirl::server {

/// Path below which every room lives.
inline constexpr std::string_view kRelayPrefix = "/relay/";
/// Length of a room name: 32 random bytes in unpadded base64url.
inline constexpr std::size_t kRoomNameLength = 43;

/// True when `text` is 43 characters of the base64url alphabet.
bool is_room_name(std::string_view text);

/// The room named by a request target of the form "/relay/" + room, with
/// nothing after it (no query, no further segment); otherwise nothing.
std::optional<std::string_view> relay_room_of(std::string_view target);

/// True when the target lies below "/relay" at all, valid room or not, so that
/// a bad room is refused as such rather than served the page.
bool is_relay_target(std::string_view target);

}  // namespace mirl::server
