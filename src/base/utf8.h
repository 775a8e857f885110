// Strict UTF-8 reading for text that crosses a process boundary.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace mirl {

/// The length in UTF-16 code units of `text` when it is well-formed UTF-8
/// (no overlong forms, no surrogate code points, nothing above U+10FFFF);
/// nothing otherwise. NUL characters are ordinary characters here.
std::optional<std::size_t> utf16_length(std::string_view text);

/// Whether `text` is well-formed UTF-8 (see utf16_length).
inline bool is_utf8(std::string_view text) { return utf16_length(text).has_value(); }

}  // namespace mirl
