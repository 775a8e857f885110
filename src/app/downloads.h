// Where the page's downloads land: the webview's own download handling
// receives every file the page saves (archives, exports, the reader).
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace mirl {

/// Sends every download of `context` to the user's download folder (the
/// home folder when there is none), never over an existing file.
void install_download_destination(WebKitWebContext* context);

/// The first of "name", "stem (2).ext", "stem (3).ext", … in `dir` for which
/// `exists` says no; `suggested` is reduced to its last component first.
std::string unused_download_path(const std::string& dir, const std::string& suggested,
                                 bool (*exists)(const std::string& path));

}  // namespace mirl
