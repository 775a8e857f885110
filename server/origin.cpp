#include "origin.h"

#include <algorithm>

namespace mirl::server {
namespace {

// Letters are lower case only: a browser's Origin and Host are written that way.
bool is_authority_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':' || c == '[' || c == ']';
}

}  // namespace

std::optional<std::string> origin_authority(std::string_view origin) {
  std::string_view rest;
  if (origin.starts_with("http://"))
    rest = origin.substr(7);
  else if (origin.starts_with("https://"))
    rest = origin.substr(8);
  else
    return std::nullopt;
  if (rest.empty() || rest.front() == ':' || !std::all_of(rest.begin(), rest.end(), is_authority_char)) return std::nullopt;
  return std::string(rest);
}

}  // namespace mirl::server
