/*
 * Converts between bytes and unpadded base64url text by shifting bits through a small accumulator,
 * where `bits` counts those not yet written out; the decoder refuses text the encoder would not
 * produce.
 */
#include "base/base64url.h"

namespace mirl {

std::optional<std::vector<std::uint8_t>> decode_base64url_strict(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
  };
  // One leftover character would carry only 6 bits: never a whole byte.
  if (text.size() % 4 == 1) return std::nullopt;
  std::vector<std::uint8_t> out;
  // Two or three characters left after the groups of four give one or two more bytes.
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    int v = value(c);
    if (v < 0) return std::nullopt;
    // "TWE" gives 19, 22 and 4: the first two make 1238, which yields byte 77 and keeps 6; the
    // third makes 388, which yields 97 and keeps 0. "TWF" would keep 1 and be refused.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>(acc >> bits));
      acc &= (1u << bits) - 1;
    }
  }
  // Leftover bits must be zero, so every byte string has exactly one text.
  if (acc != 0) return std::nullopt;
  return out;
}

std::string encode_base64url(const std::uint8_t* data, std::size_t size) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve(size / 3 * 4 + 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // At most 4 bits wait from the previous byte, so 16 bits hold them plus the new 8, and the
    // mask drops bits already written.
    acc = ((acc << 8) | data[i]) & 0xffff;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(acc >> bits) & 63]);
    }
  }
  // The remaining 2 or 4 bits are filled up with zeros on the right: the single byte 77 gives "T",
  // keeps 01 and ends as "TQ".
  if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
  return out;
}

}  // namespace mirl
