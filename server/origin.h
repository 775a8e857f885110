// The page's origin as an operator names it, and the Host header it gives.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl::server {

/// "scheme://host[:port]" with a lower-case http or https scheme and host, no
/// user part, path, query or fragment: answers its host[:port], or nothing.
std::optional<std::string> origin_authority(std::string_view origin);

}  // namespace mirl::server
