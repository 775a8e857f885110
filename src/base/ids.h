// The shapes of identifiers and digests the host accepts from the page.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirl {

/// Exactly `digits` lower-case hexadecimal digits (grant ids, release ids,
/// SHA-256 digests).
bool is_lower_hex(std::string_view text, std::size_t digits);

/// The UUID text shape: 36 characters, "-" at 8, 13, 18 and 23,
/// hexadecimal digits of either case elsewhere.
bool is_uuid_text(std::string_view text);

/// A version-4 UUID in lower case: the UUID shape, "4" at 14, one of
/// "8", "9", "a", "b" at 19.
bool is_lower_uuid_v4(std::string_view text);

}  // namespace mirl
