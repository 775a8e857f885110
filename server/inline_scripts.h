// Hash sources for the inline scripts of a page, so its policy admits them and nothing else.
#pragma once

#include <string>
#include <string_view>

namespace mirl::server {

/// The 'sha256-…' sources of every inline <script> of `html` (those without
/// a src attribute), space-separated, in document order; "" when none. The
/// scan is the one the build uses for the desktop host's embedded pages.
std::string inline_script_hashes(std::string_view html);

}  // namespace mirl::server
