#include "copy_store.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "base/ids.h"
#include "base/json_strict.h"
#include "base/random.h"

namespace mirl {

namespace {

constexpr const char* kGrantsFolder = "copy-grants-v1";

std::string grant_file_name(std::string_view id) { return std::string(id) + ".json"; }

}  // namespace

bool is_grant_id(std::string_view text) { return is_lower_hex(text, 64); }

CopyStore::CopyStore(UniqueFd grants_dir, std::string grants_path, CopyClock clock)
    : dir_(std::move(grants_dir)), grants_path_(std::move(grants_path)), clock_(std::move(clock)) {}

Outcome<std::string> CopyStore::create_grant(const std::string& canonical_folder) {
  using R = Outcome<std::string>;
  // Checked before anything is created, so an unusable path leaves no file behind.
  if (canonical_folder.empty() || canonical_folder[0] != '/' ||
      !g_utf8_validate(canonical_folder.data(), static_cast<gssize>(canonical_folder.size()), nullptr)) {
    return R::fail(copy_code::kPermission);
  }
  auto id = random_hex(32);
  if (!id) return R::fail(copy_code::kPermission);
  const std::string name = grant_file_name(*id);

  UniqueFd fd(::openat(dir_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return R::fail(copy_code::kPermission);

  const std::string text = "{\"path\":" + nlohmann::json(canonical_folder).dump() + "}";
  bool ok = ::fchmod(fd.get(), 0600) == 0 && write_all(fd.get(), text.data(), text.size()) &&
            ::fsync(fd.get()) == 0;
  ok = fd.close() && ok;
  // The grant must survive a crash as much as the copies written through it.
  ok = ok && ::fsync(dir_.get()) == 0;
  if (!ok) {
    ::unlinkat(dir_.get(), name.c_str(), 0);
    return R::fail(copy_code::kPermission);
  }
  return R::ok(std::move(*id));
}

Outcome<std::string> CopyStore::resolve_grant(std::string_view id) const {
  using R = Outcome<std::string>;
  const auto refuse = R::fail(copy_code::kPermission);
  if (!is_grant_id(id)) return refuse;
  const std::string name = grant_file_name(id);

  struct stat st {};
  UniqueFd fd = open_regular_at_nofollow(dir_.get(), name, &st);
  if (!fd.valid()) return refuse;

  // One byte more than the limit tells an over-long file from one at the limit.
  std::string text(kMaxGrantFileBytes + 1, '\0');
  auto got = read_up_to(fd.get(), text.data(), text.size());
  if (!got || *got > kMaxGrantFileBytes) return refuse;
  text.resize(*got);

  auto record = parse_json_strict(text);
  if (!record || !record->is_object()) return refuse;
  auto it = record->find("path");
  if (it == record->end() || !it->is_string()) return refuse;
  const std::string& stored = it->get_ref<const std::string&>();

  // The grant names a path: it holds only while that path is itself canonical
  // and still a folder, so a moved folder or a changed link ends it.
  auto resolved = canonical_path(stored);
  if (!resolved || *resolved != stored) return refuse;
  if (::stat(resolved->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return refuse;
  return R::ok(std::move(*resolved));
}

Outcome<> CopyStore::forget_grant(std::string_view id) {
  const auto refuse = Outcome<>::fail(copy_code::kPermission);
  std::lock_guard lock(mutex_);
  if (poisoned_) return refuse;
  // Held across the removal so that no write of this grant can begin meanwhile.
  if (active_ && active_->grant_id == id) return Outcome<>::fail(copy_code::kBusy);
  if (!is_grant_id(id)) return refuse;
  const std::string name = grant_file_name(id);
  struct stat st {};
  if (::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? Outcome<>::done() : refuse;
  }
  if (!S_ISREG(st.st_mode)) return refuse;
  if (::unlinkat(dir_.get(), name.c_str(), 0) != 0) return errno == ENOENT ? Outcome<>::done() : refuse;
  return Outcome<>::done();
}

void CopyStore::drop_expired_locked(std::chrono::steady_clock::time_point now) {
  std::erase_if(cancelled_, [&](const EarlyCancel& e) { return now - e.noted >= kCancellationLifetime; });
}

Outcome<CancelFlag> CopyStore::begin_write(std::string_view request_id, std::string_view grant_id) {
  using R = Outcome<CancelFlag>;
  std::lock_guard lock(mutex_);
  if (poisoned_) return R::fail(copy_code::kReadbackFailed);
  try {
    drop_expired_locked(clock_());
    if (active_) return R::fail(copy_code::kBusy);
    auto it = std::find_if(cancelled_.begin(), cancelled_.end(),
                           [&](const EarlyCancel& e) { return e.request_id == request_id; });
    if (it != cancelled_.end()) {
      cancelled_.erase(it);
      return R::fail(copy_code::kCancelled);
    }
    auto flag = CancelFlag::adopt(g_cancellable_new());
    active_ = ActiveWrite{std::string(request_id), std::string(grant_id), flag};
    return R::ok(std::move(flag));
  } catch (...) {
    poisoned_ = true;
    return R::fail(copy_code::kReadbackFailed);
  }
}

void CopyStore::end_write(std::string_view request_id) {
  std::lock_guard lock(mutex_);
  if (active_ && active_->request_id == request_id) active_.reset();
}

Outcome<> CopyStore::cancel(std::string_view request_id) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return Outcome<>::fail(copy_code::kReadbackFailed);
  try {
    if (active_ && active_->request_id == request_id) {
      g_cancellable_cancel(active_->flag.get());
      return Outcome<>::done();
    }
    const auto now = clock_();
    drop_expired_locked(now);
    for (const auto& e : cancelled_) {
      if (e.request_id == request_id) return Outcome<>::done();
    }
    // Entries are appended in time order, so the front is the oldest.
    if (cancelled_.size() >= kMaxEarlyCancellations) cancelled_.pop_front();
    cancelled_.push_back({std::string(request_id), now});
    return Outcome<>::done();
  } catch (...) {
    poisoned_ = true;
    return Outcome<>::fail(copy_code::kReadbackFailed);
  }
}

std::shared_ptr<CopyStore> prepare_copy_store(const std::string& data_dir, CopyClock clock) {
  if (data_dir.empty() || data_dir.find('\0') != std::string::npos || !clock) return nullptr;
  const std::string path = data_dir + "/" + kGrantsFolder;
  // Parents too: on a first start even the host's data folder may be missing.
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return nullptr;

  // A link at the folder's own name fails the open, so no later step can be redirected.
  UniqueFd dir = open_directory_at_nofollow(AT_FDCWD, path);
  struct stat st {};
  if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  if (::fchmod(dir.get(), 0700) != 0) return nullptr;

  auto canonical = canonical_path(path);
  if (!canonical) return nullptr;
  // The canonical path must name the folder actually held open.
  struct stat at_path {};
  if (::stat(canonical->c_str(), &at_path) != 0 || !same_file(at_path, st)) {
    return nullptr;
  }
  try {
    return std::make_shared<CopyStore>(std::move(dir), std::move(*canonical), std::move(clock));
  } catch (...) {
    return nullptr;
  }
}

std::shared_ptr<CopyStore> prepare_copy_store(const std::string& data_dir) {
  return prepare_copy_store(data_dir, [] { return std::chrono::steady_clock::now(); });
}

}  // namespace mirl
