#include "base/origin.h"

#include "base/ids.h"

namespace mirl {
namespace {

constexpr std::string_view kOrigin = "app://localhost";

// The engine hands addresses over serialised; a byte outside printable
// ASCII (or a space or backslash) means it is not one of ours.
bool plain_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c <= 0x20 || c >= 0x7f || c == '\\') return false;
  return true;
}

}  // namespace

bool is_application_address(std::string_view uri) {
  if (!plain_ascii(uri) || uri.substr(0, kOrigin.size()) != kOrigin) return false;
  // What follows the host ends the authority: anything else (":", "@", ".",
  // another letter) would make it another authority.
  std::string_view rest = uri.substr(kOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

bool is_own_blob_address(std::string_view uri) {
  constexpr std::string_view kPrefix = "blob:app://localhost/";
  if (!plain_ascii(uri) || uri.substr(0, kPrefix.size()) != kPrefix) return false;
  std::string_view id = uri.substr(kPrefix.size());
  if (auto hash = id.find('#'); hash != std::string_view::npos) id = id.substr(0, hash);
  return is_uuid_text(id) && id.find_first_of("ABCDEF") == std::string_view::npos;
}

}  // namespace mirl
