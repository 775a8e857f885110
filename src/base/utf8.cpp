/*
 * Decodes UTF-8 one code point at a time and counts the UTF-16 units it would take, giving up at
 * the first malformed sequence.
 */
#include "base/utf8.h"

namespace mirl {

std::optional<std::size_t> utf16_length(std::string_view text) {
  std::size_t units = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      ++p;
      ++units;
      continue;
    }
    std::size_t extra;
    char32_t cp;
    char32_t min;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return std::nullopt;
    }
    // Refuses a sequence cut short by the end of the text before the loop below can read past it.
    if (static_cast<std::size_t>(end - p) <= extra) return std::nullopt;
    for (std::size_t i = 1; i <= extra; ++i) {
      if ((p[i] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The bytes C0 80 decode to 0, below the two-byte minimum 0x80, so they fail here.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    units += cp >= 0x10000 ? 2 : 1;
    p += extra + 1;
  }
  return units;
}

}  // namespace mirl
