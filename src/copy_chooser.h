// Choosing a copy folder: the desktop's folder picker, and the grant made
// for the folder the author picked.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <gtk/gtk.h>

#include "base/outcome.h"
#include "copy_store.h"

namespace mirl {

/// A folder with this many entries or more is not accepted for copies.
inline constexpr std::size_t kMaxCopyFolderEntries = 1024;

/// What the picker gave: nothing when the author cancelled; otherwise the
/// local path, or nothing inside when the location has none (a remote one).
struct PickedFolder {
  bool cancelled = false;
  std::optional<std::string> path;
};

/// Opens the desktop's folder picker over `parent` (main thread) and calls
/// `done` once with what was picked.
void pick_copy_folder(GtkWindow* parent, std::function<void(PickedFolder)> done);

/// The page's descriptor of a granted folder.
struct CopyFolder {
  std::string id;
  std::string name;
};

/// Grants the folder at `picked` (blocking: resolves, lists and records it).
Outcome<CopyFolder> grant_picked_folder(CopyStore& store, const std::string& picked);

/// The name the page shows for a chosen folder: its last component, made
/// valid UTF-8 and cut to 256 code points; "Mirl" for the root.
std::string copy_folder_display_name(const std::string& canonical);

}  // namespace mirl
