// The few request headers a file answer depends on.
#pragma once

#include <string_view>

namespace mirl::server {

/// True when an Accept-Encoding value admits "br" (listed, or by "*", with a q above 0).
bool accepts_brotli(std::string_view accept_encoding);

/// True when an If-None-Match value names `etag` (or is "*"); weak tags compare by their value.
bool etag_matches(std::string_view if_none_match, std::string_view etag);

}  // namespace mirl::server
