/*
 * Lets the page's own blob downloads run into a fresh private folder, then moves each finished
 * file into the user's download folder. One Staging record, owned by the download object, passes
 * through the signals: decide-destination sets its names, failed marks it, and finished places the
 * file and clears the folder. WebKit emits finished after failed as well, so the cleanup sits in
 * that one handler.
 */
#include "app/downloads.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <glib/gstdio.h>

#include "base/files.h"
#include "base/origin.h"

namespace mirl {
namespace {

// Bounds the search for a free name; after this many taken names place_download gives up.
constexpr int kMaxAttempts = 10000;

// Copies into a file this call creates itself (O_EXCL, no link followed):
// the road when the staging folder is on another file system.
enum class Copied { Done, Taken, Failed };
// Taken tells the caller to try the next name, Failed to stop. The staged file is removed only
// once the copy is complete, so it survives both.
Copied copy_into_new(int from, const std::string& staged, int to, const std::string& name) {
  UniqueFd in(::openat(from, staged.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return Copied::Failed;
  UniqueFd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return errno == EEXIST ? Copied::Taken : Copied::Failed;
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    auto got = read_up_to(in.get(), buffer, sizeof buffer);
    if (!got) {
      ok = false;
      break;
    }
    if (*got == 0) break;
    if (!write_all(out.get(), buffer, *got)) {
      ok = false;
      break;
    }
  }
  // Write errors may surface only when data is flushed or the file is closed, so both must succeed
  // before the original is removed.
  ok = ok && fsync(out.get()) == 0 && out.close();
  if (!ok) {
    ::unlinkat(to, name.c_str(), 0);
    return Copied::Failed;
  }
  ::unlinkat(from, staged.c_str(), 0);
  return Copied::Done;
}

// One download on its way: the private folder it is written into.
struct Staging {
  std::string folder;  // private, made for this download alone
  std::string name;    // the file's name inside it
  std::string suggested;
  bool failed = false;
};

void remove_staging(const Staging& staging) {
  // The name is empty if the download ended before a destination was chosen; then there is only
  // the folder to remove.
  if (!staging.name.empty()) g_unlink((staging.folder + "/" + staging.name).c_str());
  g_rmdir(staging.folder.c_str());
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* staging = static_cast<Staging*>(data);
  staging->suggested = suggested ? suggested : "";
  // The raw suggestion is kept as well, because place_download derives its numbered names from it
  // later.
  staging->name = download_candidate(staging->suggested, 1);
  webkit_download_set_allow_overwrite(download, FALSE);
  g_autofree char* uri = g_filename_to_uri((staging->folder + "/" + staging->name).c_str(), nullptr, nullptr);
  // This call takes a file URI rather than a plain path, hence the conversion above.
  webkit_download_set_destination(download, uri);
  return TRUE;
}

void on_failed(WebKitDownload*, GError*, gpointer data) { static_cast<Staging*>(data)->failed = true; }

void on_finished(WebKitDownload*, gpointer data) {
  auto* staging = static_cast<Staging*>(data);
  if (!staging->failed) {
    const char* dir = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (!dir) dir = g_get_home_dir();
    g_mkdir_with_parents(dir, 0700);
    // Only the staging folder is opened with O_NOFOLLOW; the user's download folder may itself be
    // a link.
    UniqueFd from(::open(staging->folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    UniqueFd to(::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (from.valid() && to.valid()) (void)place_download(from.get(), staging->name, to.get(), staging->suggested);
  }
  remove_staging(*staging);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer root) {
  // Only files the page made itself leave through here; a linked outside
  // address ("download linked file") or any other resource does not.
  const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  if (!uri || !is_own_blob_address(uri)) {
    webkit_download_cancel(download);
    return;
  }
  const std::string& staging_root = *static_cast<const std::string*>(root);
  g_mkdir_with_parents(staging_root.c_str(), 0700);
  std::string folder = staging_root + "/XXXXXX";
  // Replaces the six X characters in place, so it needs the string's writable buffer; folder then
  // holds the real path.
  if (!g_mkdtemp_full(folder.data(), 0700)) {
    webkit_download_cancel(download);
    return;
  }
  auto* staging = new Staging{folder, {}, {}, false};
  // The download owns its staging record; it goes with the last handler.
  g_object_set_data_full(G_OBJECT(download), "mirl-staging", staging, [](gpointer p) { delete static_cast<Staging*>(p); });
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), staging);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), staging);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), staging);
}

// What a run that ended mid-download left behind: only this host writes
// there, and only one host runs per profile.
void clear_stale_staging(const std::string& root) {
  g_autoptr(GDir) dir = g_dir_open(root.c_str(), 0, nullptr);
  if (!dir) return;
  while (const char* entry = g_dir_read_name(dir)) {
    const std::string folder = root + "/" + entry;
    GStatBuf st;
    // lstat does not follow links, so a link to a folder is skipped rather than emptied.
    if (g_lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    g_autoptr(GDir) inner = g_dir_open(folder.c_str(), 0, nullptr);
    while (const char* file = inner ? g_dir_read_name(inner) : nullptr) g_unlink((folder + "/" + file).c_str());
    g_rmdir(folder.c_str());
  }
}

}  // namespace

std::string download_candidate(const std::string& suggested, int attempt) {
  std::string name = suggested;
  if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  bool plain = !name.empty() && name != "." && name != "..";
  // Bytes are read as unsigned, so UTF-8 bytes from 0x80 up do not turn negative and pass for
  // control characters.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) plain = false;
  if (!plain) name = "fichier";
  if (attempt <= 1) return name;
  std::string stem = name;
  std::string ext;
  // Only the last dot counts, and not one in first place: on attempt 2, "a.tar.gz" gives "a.tar
  // (2).gz" and ".env" gives ".env (2)".
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  return stem + " (" + std::to_string(attempt) + ")" + ext;
}

std::optional<std::string> place_download(int from, const std::string& staged, int to, const std::string& suggested) {
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    const std::string name = download_candidate(suggested, attempt);
    // RENAME_NOREPLACE: whatever sits at the name, it stays, and nothing is
    // followed.
    if (::renameat2(from, staged.c_str(), to, name.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno == EEXIST) continue;
    // EXDEV means another file system, and EINVAL can mean one that does not support the
    // no-replace flag; both fall back to copying. Other errors would not go away with a new name.
    if (errno != EXDEV && errno != EINVAL) return std::nullopt;
    switch (copy_into_new(from, staged, to, name)) {
      case Copied::Done: return name;
      // Continues the for loop, not the switch, so the next candidate name is tried.
      case Copied::Taken: continue;
      case Copied::Failed: return std::nullopt;
    }
  }
  return std::nullopt;
}

void install_download_destination(WebKitWebContext* context, std::string staging_root) {
  // Must run before the signal is connected, as it would also delete the folder of a download in
  // progress.
  clear_stale_staging(staging_root);
  auto* root = new std::string(std::move(staging_root));
  g_signal_connect_data(context, "download-started", G_CALLBACK(on_download_started), root,
                        [](gpointer p, GClosure*) { delete static_cast<std::string*>(p); }, G_CONNECT_DEFAULT);
}

}  // namespace mirl
