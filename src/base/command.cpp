#include "base/command.h"

namespace mirl {

bool is_application_address(const std::string& uri) {
  // Scheme and host are compared exactly; port, path, query and fragment are not.
  constexpr std::string_view prefix = "app://localhost";
  if (uri.compare(0, prefix.size(), prefix) != 0) return false;
  if (uri.size() == prefix.size()) return true;
  char next = uri[prefix.size()];
  return next == '/' || next == ':' || next == '?' || next == '#';
}

}  // namespace mirl
