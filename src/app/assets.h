// The front end compiled into the executable, served on the application origin.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace mirl {

/// One Brotli-compressed file of the front end. `page_hashes` holds the hash
/// sources of an HTML page's inline scripts ("" for none).
struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  size_t size;
  const char* page_hashes;
};

/// Exact, case-sensitive lookup of an absolute path.
const EmbeddedAsset* find_asset(std::string_view path);

/// The request path with its fallbacks applied: "/" → "/index.html", then
/// path + ".html", path + "/index.html", and finally "/index.html".
std::string resolve_asset_path(std::string_view request_path,
                               const std::function<bool(std::string_view)>& exists);

/// The path of an address on the application origin, without query or fragment.
std::string request_path_of(std::string_view uri);

/// Content type decided by the path's extension.
std::string content_type_for(std::string_view path);

std::optional<std::string> brotli_decompress(const unsigned char* data, size_t size);

struct ServedAsset {
  int status = 200;
  std::string content_type;
  std::string body;
  std::string policy;  // Content-Security-Policy, empty when not sent
};

/// Answers one request of the application origin. `every_page_hashes` are the
/// hash sources applied to every page besides its own.
std::optional<ServedAsset> serve_asset(std::string_view request_path, const std::string& policy,
                                       const std::string& every_page_hashes);

}  // namespace mirl
