#include "copy_store.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <nlohmann/json.hpp>

#include "app/json_strict.h"

namespace mirl {

namespace {

constexpr const char* kGrantsFolder = "copy-grants-v1";

std::string grant_file_name(std::string_view id) { return std::string(id) + ".json"; }

}  // namespace

bool write_all(int fd, const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& o) noexcept {
  if (this != &o) {
    reset();
    fd_ = o.release();
  }
  return *this;
}

bool UniqueFd::close() {
  if (fd_ < 0) return true;
  // Linux releases the descriptor even when close fails; never retry it.
  int rc = ::close(fd_);
  fd_ = -1;
  return rc == 0;
}

void UniqueFd::reset() { close(); }

bool is_grant_id(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<std::string> random_hex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(bytes.data() + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<std::size_t>(r);
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xf]);
  }
  return out;
}

std::optional<std::string> canonical_path(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  std::free(resolved);
  return out;
}

UniqueFd open_directory_nofollow(const std::string& canonical) {
  if (canonical == "/") return UniqueFd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (canonical.size() < 2 || canonical[0] != '/' || canonical.back() == '/' ||
      canonical.find('\0') != std::string::npos) {
    return {};
  }
  std::vector<std::string> parts;
  for (std::size_t pos = 1; pos <= canonical.size();) {
    std::size_t end = std::min(canonical.find('/', pos), canonical.size());
    std::string part = canonical.substr(pos, end - pos);
    // A canonical path has no empty, "." or ".." components.
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(std::move(part));
    pos = end + 1;
  }
  // Intermediate folders only need search permission, hence O_PATH.
  UniqueFd cur(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  for (std::size_t i = 0; i < parts.size() && cur.valid(); ++i) {
    int flags = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | (i + 1 == parts.size() ? O_RDONLY : O_PATH);
    cur = UniqueFd(::openat(cur.get(), parts[i].c_str(), flags));
  }
  return cur;
}

CopyStore::CopyStore(UniqueFd grants_dir, std::string grants_path, CopyClock clock)
    : dir_(std::move(grants_dir)), grants_path_(std::move(grants_path)), clock_(std::move(clock)) {}

CopyOutcome<std::string> CopyStore::create_grant(const std::string& canonical_folder) {
  using R = CopyOutcome<std::string>;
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

CopyOutcome<std::string> CopyStore::resolve_grant(std::string_view id) const {
  using R = CopyOutcome<std::string>;
  const auto refuse = R::fail(copy_code::kPermission);
  if (!is_grant_id(id)) return refuse;
  const std::string name = grant_file_name(id);

  struct stat st {};
  if (::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return refuse;
  // O_NONBLOCK: a FIFO swapped in after the check must not hang the pool.
  UniqueFd fd(::openat(dir_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return refuse;

  std::string text(kMaxGrantFileBytes + 1, '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refuse;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > kMaxGrantFileBytes) return refuse;
  text.resize(got);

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

CopyStatus CopyStore::forget_grant(std::string_view id) {
  const auto refuse = CopyStatus::fail(copy_code::kPermission);
  std::lock_guard lock(mutex_);
  if (poisoned_) return refuse;
  // Held across the removal so that no write of this grant can begin meanwhile.
  if (active_ && active_->grant_id == id) return CopyStatus::fail(copy_code::kBusy);
  if (!is_grant_id(id)) return refuse;
  const std::string name = grant_file_name(id);
  struct stat st {};
  if (::fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? CopyStatus::done() : refuse;
  }
  if (!S_ISREG(st.st_mode)) return refuse;
  if (::unlinkat(dir_.get(), name.c_str(), 0) != 0) return errno == ENOENT ? CopyStatus::done() : refuse;
  return CopyStatus::done();
}

void CopyStore::drop_expired_locked(std::chrono::steady_clock::time_point now) {
  std::erase_if(cancelled_, [&](const EarlyCancel& e) { return now - e.noted >= kCancellationLifetime; });
}

CopyOutcome<CancelFlag> CopyStore::begin_write(std::string_view request_id, std::string_view grant_id) {
  using R = CopyOutcome<CancelFlag>;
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
    auto flag = std::make_shared<std::atomic<bool>>(false);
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

CopyStatus CopyStore::cancel(std::string_view request_id) {
  std::lock_guard lock(mutex_);
  if (poisoned_) return CopyStatus::fail(copy_code::kReadbackFailed);
  try {
    if (active_ && active_->request_id == request_id) {
      active_->flag->store(true);
      return CopyStatus::done();
    }
    const auto now = clock_();
    drop_expired_locked(now);
    for (const auto& e : cancelled_) {
      if (e.request_id == request_id) return CopyStatus::done();
    }
    // Entries are appended in time order, so the front is the oldest.
    if (cancelled_.size() >= kMaxEarlyCancellations) cancelled_.pop_front();
    cancelled_.push_back({std::string(request_id), now});
    return CopyStatus::done();
  } catch (...) {
    poisoned_ = true;
    return CopyStatus::fail(copy_code::kReadbackFailed);
  }
}

std::shared_ptr<CopyStore> prepare_copy_store(const std::string& data_dir, CopyClock clock) {
  if (data_dir.empty() || data_dir.find('\0') != std::string::npos || !clock) return nullptr;
  const std::string path = data_dir + "/" + kGrantsFolder;
  if (g_mkdir_with_parents(path.c_str(), 0700) != 0) return nullptr;

  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) return nullptr;
  // O_NOFOLLOW closes the gap between the check above and the open.
  UniqueFd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir.valid() || ::fstat(dir.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  if (::fchmod(dir.get(), 0700) != 0) return nullptr;

  auto canonical = canonical_path(path);
  if (!canonical) return nullptr;
  // The canonical path must name the folder actually held open.
  struct stat at_path {};
  if (::stat(canonical->c_str(), &at_path) != 0 || at_path.st_dev != st.st_dev || at_path.st_ino != st.st_ino) {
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
