// The process's hold on its own files: owner-only permissions, private
// folders, and one writer per profile.
#pragma once

#include <string>

#include "base/files.h"
#include "base/outcome.h"

namespace mirl {

/// Process-wide settings made before anything else: files owner-only
/// (umask 077), an over-limit write failing with an error instead of a
/// signal, and, in the shipped program, no WebKit inspector server that any
/// local process could attach to.
void harden_process();

/// The host's own folders, each the desktop's per-user folder of its kind
/// joined with the application id.
struct ProfileFolders {
  std::string data;    // the library (the webview's site data) and the grants
  std::string cache;   // the webview's caches and downloads being written
  std::string config;  // the device secret's fallback file
};

/// The folders of application `identifier` for the current user.
ProfileFolders profile_folders(const std::string& identifier);

/// Creates `folder` (and its parents) if needed and makes it 0700. It must
/// belong to this user (it may be a link the author made to move it).
Outcome<> make_private_folder(const std::string& folder);

/// An exclusive lock on the data folder, held for the whole run.
class ProfileLock {
 public:
  /// Takes the lock, or fails at once when another process holds it; with
  /// `wait_ms`, retries that long first (the test build, whose WebDriver
  /// sessions start while the previous run is still ending).
  static Outcome<ProfileLock> take(const std::string& folder, int wait_ms = 0);

 private:
  explicit ProfileLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

}  // namespace mirl
