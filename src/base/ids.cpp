/*
 * Checks identifier text purely by length, position and character, without decoding it. The two
 * UUID checks build on each other: the version-4 one runs the general shape check first, then
 * narrows it.
 */
#include "base/ids.h"

namespace mirl {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_lower_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_hyphen_position(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

bool is_lower_hex(std::string_view text, std::size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!is_lower_hex_digit(c)) return false;
  return true;
}

bool is_uuid_text(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_hyphen_position(i) ? text[i] != '-' : !is_hex(text[i])) return false;
  }
  return true;
}

bool is_lower_uuid_v4(std::string_view text) {
  // The shape check comes first because it proves there are 36 characters, which keeps indexes 14
  // and 19 in range.
  if (!is_uuid_text(text) || text[14] != '4') return false;
  char variant = text[19];
  if (variant != '8' && variant != '9' && variant != 'a' && variant != 'b') return false;
  // The shape check lets upper-case digits through, so a second pass is needed to refuse them.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (!is_hyphen_position(i) && !is_lower_hex_digit(text[i])) return false;
  return true;
}

}  // namespace mirl
