// Where the page's downloads land: the webview's own download handling
// receives every file the page saves (archives, exports, the reader).
#pragma once

#include <optional>
#include <string>

#include <webkit2/webkit2.h>

namespace mirl {

/// Only the page's own blob: downloads run; each is written into a private
/// folder under `staging_root`, then moved into the user's download folder
/// (the home folder when there is none) under a free name, never over
/// anything and never through a link.
void install_download_destination(WebKitWebContext* context, std::string staging_root);

/// The `attempt`-th name tried for `suggested` (from 1): "name", then
/// "stem (2).ext", "stem (3).ext", …; only its last component counts, and a
/// name that is no file name becomes "fichier".
std::string download_candidate(const std::string& suggested, int attempt);

/// Moves the finished file `staged` of folder `from` into folder `to` under
/// the first candidate name that is free: anything already there (a file,
/// a link, a dangling link, a FIFO, a folder) counts as taken. Answers the
/// name used, or nothing (then `staged` stays where it was).
std::optional<std::string> place_download(int from, const std::string& staged, int to, const std::string& suggested);

}  // namespace mirl
