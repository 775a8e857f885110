// The host's persisted folder grants and the state of the one copy write
// that may run at a time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace mirl {

/// Error codes of the copy services, compared exactly by the page.
namespace copy_code {
inline constexpr std::string_view kPermission = "MIRL_COPY_PERMISSION";
inline constexpr std::string_view kFileInvalid = "MIRL_COPY_FILE_INVALID";
inline constexpr std::string_view kBusy = "MIRL_COPY_BUSY";
inline constexpr std::string_view kCancelled = "MIRL_COPY_CANCELLED";
inline constexpr std::string_view kReadbackFailed = "MIRL_COPY_READBACK_FAILED";
}  // namespace copy_code

/// A value, or the copy code that explains its absence.
template <typename T>
struct CopyOutcome {
  std::optional<T> value;
  std::string_view error;  // one of copy_code when value is empty

  static CopyOutcome ok(T v) { return {std::move(v), {}}; }
  static CopyOutcome fail(std::string_view code) { return {std::nullopt, code}; }
  explicit operator bool() const { return value.has_value(); }
};

/// Success, or a copy code.
struct CopyStatus {
  std::string_view error;  // empty on success

  static CopyStatus done() { return {}; }
  static CopyStatus fail(std::string_view code) { return {code}; }
  explicit operator bool() const { return error.empty(); }
};

/// Owns one file descriptor; closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& o) noexcept : fd_(o.release()) {}
  UniqueFd& operator=(UniqueFd&& o) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  /// Closes now and reports whether close itself succeeded.
  bool close();
  void reset();

 private:
  int fd_ = -1;
};

/// Writes every byte, retrying short and interrupted writes.
bool write_all(int fd, const void* data, std::size_t size);

/// Grant identifiers: exactly 64 lower-case hexadecimal digits.
bool is_grant_id(std::string_view text);

/// Lower-case hexadecimal of `n` bytes from getrandom(2); nothing when the
/// random source fails.
std::optional<std::string> random_hex(std::size_t n);

/// The canonical absolute form of `path` (links resolved), or nothing.
std::optional<std::string> canonical_path(const std::string& path);

/// Opens the directory at a canonical absolute path by walking it one
/// component at a time without following any link, so a link planted
/// anywhere on the path fails the open instead of redirecting it.
UniqueFd open_directory_nofollow(const std::string& canonical);

/// Shared between the store and the running write, which polls it.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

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

  /// Canonical absolute path of the grants folder.
  const std::string& grants_path() const { return grants_path_; }

  /// Records a grant for an already canonical folder path.
  CopyOutcome<std::string> create_grant(const std::string& canonical_folder);
  /// The granted folder's canonical path, if the grant still leads there.
  CopyOutcome<std::string> resolve_grant(std::string_view id) const;
  /// Removes a grant; refused while a write of that grant runs.
  CopyStatus forget_grant(std::string_view id);

  /// Registers the one running write, unless another runs or this request
  /// was cancelled in advance.
  CopyOutcome<CancelFlag> begin_write(std::string_view request_id, std::string_view grant_id);
  /// Unregisters the write of `request_id`, if it is the running one.
  void end_write(std::string_view request_id);
  /// Stops the running write of `request_id`, or remembers the request so
  /// that its write never starts.
  CopyStatus cancel(std::string_view request_id);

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
