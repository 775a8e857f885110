// Content types by extension, the same table the desktop host serves with.
#pragma once

#include <string_view>

namespace mirl::server {

/// The content type of a path, decided by its extension; unknown ones are
/// "application/octet-stream".
std::string_view content_type_for(std::string_view path);

/// True for types worth compressing (text); fonts and images already are.
bool is_compressible(std::string_view content_type);

}  // namespace mirl::server
