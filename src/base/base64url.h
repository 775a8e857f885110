// The canonical unpadded base64url of the page's binary fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirl {

/// Strict unpadded base64url: no "=", no other alphabet, zero leftover
/// bits, so every byte string has exactly one accepted text.
std::optional<std::vector<std::uint8_t>> decode_base64url_strict(std::string_view text);

/// The canonical unpadded base64url text of `size` bytes.
std::string encode_base64url(const std::uint8_t* data, std::size_t size);

}  // namespace mirl
