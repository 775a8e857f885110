// The front end compiled into the executable: the asset table, its lookup
// with the fallbacks, and the answer to one request of the application origin.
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

/// One row of the content-type table, generated from tools/content-types.json.
struct ContentType {
  const char* extension;
  const char* type;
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

/// The whole Brotli stream decoded, or nothing if it is damaged or truncated.
std::optional<std::string> brotli_decompress(const unsigned char* data, size_t size);

/// What one request of the application origin is answered with (always
/// with status 200: every path resolves to an asset).
struct ServedAsset {
  std::string content_type;
  std::string body;
  std::string policy;  // Content-Security-Policy, empty when not sent
};

/// Answers one request of the application origin under `policy`. This shell
/// injects no inline scripts of its own, so a page's policy only gains that
/// page's own script hashes.
std::optional<ServedAsset> serve_asset(std::string_view request_path, const std::string& policy);

}  // namespace mirl
