// The browser edition's files, read once at start and served from memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <optional>
#include <vector>

namespace mirl::server {

/// One file, ready to answer with.
struct StaticFile {
  std::string body;
  std::string brotli;  // the body Brotli-compressed; empty when that does not pay
  std::string etag;
  /// Every header but the length and the encoding: type, policy, caching.
  std::vector<std::pair<std::string, std::string>> headers;
};

/// The files of one built front end. Loaded from memory, so a request path
/// can never reach outside the folder, and a file changed on disk after
/// start is not half-served.
class WebRoot {
 public:
  /// Reads every regular file below `dir`, never following a link. `policy`
  /// is the security policy of the pages (their inline-script hashes are added).
  /// Answers an error for the operator, or nothing when every file was read.
  std::optional<std::string> load(const std::string& dir, std::string_view policy);

  /// The file for a request path (no query), with the desktop host's
  /// fallbacks: a trailing "/" means "index.html", then path + ".html",
  /// path + "/index.html", and finally "/index.html". Null when even that is missing.
  const StaticFile* find(std::string_view path) const;

  std::size_t size() const { return files_.size(); }

 private:
  std::unordered_map<std::string, StaticFile> files_;
};

/// The headers of a file answer, decided by its path, content type and the
/// page policy: the one place where response headers of files are chosen.
std::vector<std::pair<std::string, std::string>> file_headers(std::string_view path, std::string_view body,
                                                              std::string_view policy, bool compressed);

}  // namespace mirl::server
