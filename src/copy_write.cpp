#include "copy_write.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/base64url.h"
#include "base/files.h"
#include "base/random.h"
#include "base/sha256.h"

namespace mirl {
namespace {

constexpr std::size_t kWritePiece = 1048576;  // cancellation is checked between pieces
constexpr std::size_t kReadPiece = 65536;

using Written = Outcome<CopyWritten>;

#ifdef MIRL_TEST_BUILD
std::mutex g_hook_mutex;
std::function<void(CopyWriteStage)> g_hook;

void at_stage(CopyWriteStage stage) {
  std::function<void(CopyWriteStage)> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = g_hook;
  }
  if (hook) hook(stage);
}
#define MIRL_COPY_STAGE(s) at_stage(CopyWriteStage::s)
#else
#define MIRL_COPY_STAGE(s) ((void)0)
#endif

// The file `name` in `dir` must be a regular file of exactly `size` bytes
// whose content has the digest `sha256`.
bool read_back(int dir, const std::string& name, std::size_t size, const std::string& sha256) {
  struct stat st {};
  UniqueFd fd = open_regular_at_nofollow(dir, name, &st);
  if (!fd.valid() || static_cast<std::uint64_t>(st.st_size) != size) return false;
  std::vector<std::uint8_t> buf(kReadPiece);
  Sha256 digest;
  std::size_t total = 0;
  for (;;) {
    auto n = read_up_to(fd.get(), buf.data(), buf.size());
    if (!n) return false;
    if (*n == 0) break;
    total += *n;
    // A file that grew behind our back is not the one written.
    if (total > size) return false;
    digest.update(buf.data(), *n);
  }
  return total == size && digest.hex() == sha256;
}

// Removes the temporary file when the write ends, but only while it is still
// the very file this write created.
class TemporaryFile {
 public:
  TemporaryFile(int dir, std::string name, const struct stat& created)
      : dir_(dir), name_(std::move(name)), created_(created) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    struct stat st {};
    if (::fstatat(dir_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        same_file(st, created_)) {
      ::unlinkat(dir_, name_.c_str(), 0);
    }
  }

 private:
  int dir_;
  std::string name_;
  struct stat created_;
};

}  // namespace

Written write_copy(const CopyStore& store, const std::string& grant_id, int slot, std::string ciphertext,
                   GCancellable* cancellable) {
  auto cancelled = [&] { return g_cancellable_is_cancelled(cancellable); };

  auto decoded = decode_base64url_strict(ciphertext);
  ciphertext = std::string();  // at 44 MB, the text is not worth keeping beside the bytes
  if (!decoded) return Written::fail(copy_code::kFileInvalid);
  const std::vector<std::uint8_t>& bytes = *decoded;
  if (bytes.size() < kMinCopyBytes || bytes.size() > kMaxCopyBytes ||
      std::string_view(reinterpret_cast<const char*>(bytes.data()), kCopySignature.size()) != kCopySignature) {
    return Written::fail(copy_code::kFileInvalid);
  }

  MIRL_COPY_STAGE(Decoded);
  if (cancelled()) return Written::fail(copy_code::kCancelled);

  auto folder = store.resolve_grant(grant_id);
  if (!folder) return Written::fail(copy_code::kPermission);
  // Every later step works through this handle, so a link planted on the
  // folder's path cannot redirect the copy.
  UniqueFd dir = open_directory_nofollow(*folder.value);
  struct stat dir_st {};
  if (!dir.valid() || ::fstat(dir.get(), &dir_st) != 0 || !S_ISDIR(dir_st.st_mode)) {
    return Written::fail(copy_code::kPermission);
  }

  const std::string target = copy_file_name(grant_id, slot);
  // Only a regular file may be replaced; a link, even a dangling one, is left alone.
  auto target_is_replaceable = [&] {
    struct stat st {};
    if (::fstatat(dir.get(), target.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
  };
  if (!target_is_replaceable()) return Written::fail(copy_code::kPermission);

  auto random = random_hex(32);
  if (!random) return Written::fail(copy_code::kPermission);
  // Hidden, and in the same folder so the final rename never crosses file systems.
  const std::string temp_name = ".Mirl-" + grant_id + "-" + *random + ".tmp";
  UniqueFd out(::openat(dir.get(), temp_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!out.valid()) return Written::fail(copy_code::kReadbackFailed);
  struct stat temp_st {};
  if (::fstat(out.get(), &temp_st) != 0) {
    // Without its identity the file cannot be told apart later: remove it now.
    out.reset();
    ::unlinkat(dir.get(), temp_name.c_str(), 0);
    return Written::fail(copy_code::kReadbackFailed);
  }
  TemporaryFile temp(dir.get(), temp_name, temp_st);
  // The umask may have narrowed the creation mode; owner-only is what we want, no less.
  if (::fchmod(out.get(), 0600) != 0) return Written::fail(copy_code::kReadbackFailed);

  for (std::size_t off = 0; off < bytes.size(); off += kWritePiece) {
    MIRL_COPY_STAGE(Piece);
    if (cancelled()) return Written::fail(copy_code::kCancelled);
    if (!write_all(out.get(), bytes.data() + off, std::min(kWritePiece, bytes.size() - off))) {
      return Written::fail(copy_code::kReadbackFailed);
    }
  }
  bool flushed = ::fsync(out.get()) == 0;
  if (!out.close() || !flushed) return Written::fail(copy_code::kReadbackFailed);

  Sha256 digest;
  digest.update(bytes.data(), bytes.size());
  const std::string sha256 = digest.hex();

  if (!read_back(dir.get(), temp_name, bytes.size(), sha256)) return Written::fail(copy_code::kReadbackFailed);

  MIRL_COPY_STAGE(Verified);
  if (cancelled()) return Written::fail(copy_code::kCancelled);

  // The grant must still lead to the very folder held open.
  auto again = store.resolve_grant(grant_id);
  if (!again || *again.value != *folder.value) return Written::fail(copy_code::kPermission);
  UniqueFd check = open_directory_nofollow(*again.value);
  struct stat check_st {};
  if (!check.valid() || ::fstat(check.get(), &check_st) != 0 || !same_file(check_st, dir_st)) {
    return Written::fail(copy_code::kPermission);
  }
  if (!target_is_replaceable()) return Written::fail(copy_code::kPermission);

  // One step: the slot holds either its previous copy or the new one, never a part.
  if (::renameat(dir.get(), temp_name.c_str(), dir.get(), target.c_str()) != 0) {
    return Written::fail(copy_code::kReadbackFailed);
  }
  // The rename itself is only durable once the folder is flushed.
  if (::fsync(dir.get()) != 0) return Written::fail(copy_code::kReadbackFailed);
  if (!read_back(dir.get(), target, bytes.size(), sha256)) return Written::fail(copy_code::kReadbackFailed);

  MIRL_COPY_STAGE(Replaced);
  // Too late to undo: the new copy is in place, but the page asked to stop.
  if (cancelled()) return Written::fail(copy_code::kCancelled);

  return Written::ok({sha256, bytes.size()});
}

std::string copy_file_name(std::string_view grant_id, int slot) {
  return "Mirl-" + std::string(grant_id) + (slot == 0 ? "-A" : "-B") + ".mirl";
}

#ifdef MIRL_TEST_BUILD
void set_copy_write_hook_for_test(std::function<void(CopyWriteStage)> hook) {
  std::lock_guard lock(g_hook_mutex);
  g_hook = std::move(hook);
}
#endif

}  // namespace mirl
