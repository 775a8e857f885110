// One line per event on standard error; never a frame's content or a room name.
#pragma once

#include <string_view>

namespace mirl::server {

/// Writes "mirl-server: " + text as one line.
void log_line(std::string_view text);

}  // namespace mirl::server
