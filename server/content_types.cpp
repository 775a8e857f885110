/*
 * Looks a path's extension up in the generated table and tells which types gain from compression.
 */
#include "content_types.h"

#include "server/content_types_table.h"

namespace mirl::server {

std::string_view content_type_for(std::string_view path) {
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot in a folder name is no extension: "/v1.2/readme" has its last dot before its last slash
  // and gets the fallback.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    auto ext = path.substr(dot);
    for (const auto& row : generated::kContentTypes)
      if (row.extension == ext) return row.type;
  }
  return generated::kContentTypeFallback;
}

bool is_compressible(std::string_view type) {
  return type.starts_with("text/") || type == "image/svg+xml" || type == "application/json" ||
         type == "application/manifest+json";
}

}  // namespace mirl::server
