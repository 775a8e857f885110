// Content types by extension, from the table the desktop host serves with (tools/content-types.json).
#pragma once

#include <string_view>

namespace mirl::server {

/// The content type of a path, decided by its extension; unknown ones are
/// "application/octet-stream".
std::string_view content_type_for(std::string_view path);

/// True for types worth compressing (text); fonts and images already are.
bool is_compressible(std::string_view content_type);

}  // namespace mirl::server
