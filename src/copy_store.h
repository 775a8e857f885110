// The host's persisted folder grants and the state of the one copy write
// that may run at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <gio/gio.h>

#include "base/files.h"
#include "base/gobject.h"
#include "base/outcome.h"

namespace mirl {

/// Error codes of the copy services, compared exactly by the page.
namespace copy_code {
inline constexpr std::string_view kPermission = "MIRL_COPY_PERMISSION";
inline constexpr std::string_view kFileInvalid = "MIRL_COPY_FILE_INVALID";
inline constexpr std::string_view kBusy = "MIRL_COPY_BUSY";
inline constexpr std::string_view kCancelled = "MIRL_COPY_CANCELLED";
inline constexpr std::string_view kReadbackFailed = "MIRL_COPY_READBACK_FAILED";
}  // namespace copy_code

/// Grant identifiers: exactly 64 lower-case hexadecimal digits.
bool is_grant_id(std::string_view text);

/// The running write's own cancellable, shared between the store (which
/// cancels it) and the write (which polls it).
using CancelFlag = GRef<GCancellable>;

/// The monotonic clock the write state notes cancellations with.
using CopyClock = std::function<std::chrono::steady_clock::time_point()>;

/// The grants folder and the write state, shared by all copy commands.
class CopyStore {
 public:
  /// At most this many early cancellations are remembered.
  static constexpr std::size_t kMaxEarlyCancellations = 32;
  /// An early cancellation stops counting after this long.
  static constexpr std::chrono::seconds kCancellationLifetime{60};
  /// A grant file larger than this is not a grant.
  static constexpr std::size_t kMaxGrantFileBytes = 16384;

  CopyStore(UniqueFd grants_dir, std::string grants_path, CopyClock clock);

  /// Canonical absolute path of the grants folder (what prepare made of the
  /// data folder; the commands themselves work through the held descriptor).
  const std::string& grants_path() const { return grants_path_; }

  /// Records a grant for an already canonical folder path.
  Outcome<std::string> create_grant(const std::string& canonical_folder);
  /// The granted folder's canonical path, if the grant still leads there.
  Outcome<std::string> resolve_grant(std::string_view id) const;
  /// Removes a grant; refused while a write of that grant runs.
  Outcome<> forget_grant(std::string_view id);

  /// Registers the one running write, unless another runs or this request
  /// was cancelled in advance.
  Outcome<CancelFlag> begin_write(std::string_view request_id, std::string_view grant_id);
  /// Unregisters the write of `request_id`, if it is the running one.
  void end_write(std::string_view request_id);
  /// Stops the running write of `request_id`, or remembers the request so
  /// that its write never starts.
  Outcome<> cancel(std::string_view request_id);

#ifdef MIRL_TEST_BUILD
  /// Makes the write state unusable, as a failed holder would.
  void poison_for_test() { poisoned_ = true; }
#endif

 private:
  struct ActiveWrite {
    std::string request_id;
    std::string grant_id;
    CancelFlag flag;
  };
  struct EarlyCancel {
    std::string request_id;
    std::chrono::steady_clock::time_point noted;
  };

  void drop_expired_locked(std::chrono::steady_clock::time_point now);

  UniqueFd dir_;  // held for the whole run: later changes to the path cannot redirect grant files
  std::string grants_path_;
  CopyClock clock_;

  std::mutex mutex_;
  bool poisoned_ = false;  // a holder failed mid-change; the state can no longer be trusted
  std::optional<ActiveWrite> active_;
  std::deque<EarlyCancel> cancelled_;
};

/// Creates or opens the grants folder "copy-grants-v1" in the host's data
/// folder; nothing on any failure (copies are then unavailable for the run).
std::shared_ptr<CopyStore> prepare_copy_store(const std::string& data_dir);
/// The same with a chosen clock for the write state.
std::shared_ptr<CopyStore> prepare_copy_store(const std::string& data_dir, CopyClock clock);

}  // namespace mirl
