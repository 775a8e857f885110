#include "device_secret.h"

#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <glib.h>

#include "base/base64url.h"
#include "base/files.h"
#include "base/random.h"

namespace mirl {
namespace {

std::string encode(const SecretBytes& bytes) { return encode_base64url(bytes.data(), bytes.size()); }

std::optional<SecretBytes> decode(const std::string& text) {
  auto bytes = decode_base64url_strict(text);
  if (!bytes || bytes->size() != 32) return std::nullopt;
  SecretBytes out;
  std::copy(bytes->begin(), bytes->end(), out.begin());
  explicit_bzero(bytes->data(), bytes->size());
  return out;
}

// mkstemp in a folder given by its descriptor: a fresh name, O_EXCL, 0600.
int create_private_temporary(int dir, std::string& name, int flags) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::size_t at = name.size() - 6;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char noise[6];
    if (!random_fill(noise, sizeof noise)) return -1;
    for (int i = 0; i < 6; ++i) name[at + i] = kLetters[noise[i] % 36];
    int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | flags, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

std::string folder_of(const std::string& path) { return path.substr(0, path.rfind('/')); }
std::string name_of(const std::string& path) { return path.substr(path.rfind('/') + 1); }

DeviceSecret in_file(const std::string& path) {
  if (auto existing = read_secret_file(path)) return {KeyProtection::File, *existing};
  struct stat st;
  // Something is there that is no secret file: leave it to the author.
  if (lstat(path.c_str(), &st) == 0) return {};
  SecretBytes fresh;
  if (!random_fill(fresh.data(), fresh.size())) return {};
  auto created = create_secret_file(path, fresh);
  explicit_bzero(fresh.data(), fresh.size());
  if (!created) return {};
  return {KeyProtection::File, *created};
}

// Stores `bytes` in the keyring and reads them back, so a store that only
// seemed to work is never taken for one.
bool keep_in_keyring(SecretStore& keyring, const SecretBytes& bytes) {
  std::string text = encode(bytes);
  bool kept = keyring.store(text);
  if (kept) {
    auto again = keyring.lookup();
    kept = again.secret && *again.secret == text;
    if (again.secret) explicit_bzero(again.secret->data(), again.secret->size());
  }
  explicit_bzero(text.data(), text.size());
  return kept;
}

}  // namespace

const char* protection_name(KeyProtection protection) {
  switch (protection) {
    case KeyProtection::Keyring: return "keyring";
    case KeyProtection::File: return "file";
    case KeyProtection::Unavailable: return "unavailable";
  }
  return "unavailable";
}

std::optional<SecretBytes> read_secret_file(const std::string& path) {
  struct stat st;
  UniqueFd fd = UniqueFd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 32 ||
      st.st_uid != geteuid())
    return std::nullopt;
  if ((st.st_mode & 077) != 0 && fchmod(fd.get(), 0600) != 0) return std::nullopt;
  SecretBytes bytes;
  auto got = read_up_to(fd.get(), bytes.data(), bytes.size());
  if (!got || *got != bytes.size()) return std::nullopt;
  return bytes;
}

std::optional<SecretBytes> create_secret_file(const std::string& path, const SecretBytes& bytes) {
  const std::string folder = folder_of(path);
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.valid()) return std::nullopt;
  // The secret is written under a private temporary name, then linked to
  // its own: linkat never replaces, so a secret already there wins and a
  // reader never sees half a file.
  std::string temporary = name_of(path) + ".XXXXXX";
  UniqueFd file(create_private_temporary(dir.get(), temporary, O_CLOEXEC));
  if (!file.valid()) return std::nullopt;
  bool written = write_all(file.get(), bytes.data(), bytes.size()) && fsync(file.get()) == 0;
  bool linked = written && (linkat(dir.get(), temporary.c_str(), dir.get(), name_of(path).c_str(), 0) == 0 ||
                            errno == EEXIST);
  ::unlinkat(dir.get(), temporary.c_str(), 0);
  if (!linked) return std::nullopt;
  fsync(dir.get());
  return read_secret_file(path);
}

DeviceSecret resolve_device_secret(SecretStore& keyring, const std::string& fallback_path) {
  SecretStore::Lookup found = keyring.lookup();
  if (!found.reachable) return in_file(fallback_path);

  if (found.secret) {
    auto bytes = decode(*found.secret);
    explicit_bzero(found.secret->data(), found.secret->size());
    if (!bytes) return {};  // an item we cannot read: never replaced
    // A fallback file left from a move that stopped half-way goes now; one
    // holding another secret may still wrap keys, so it stays.
    if (auto file = read_secret_file(fallback_path); file && *file == *bytes) ::unlink(fallback_path.c_str());
    return {KeyProtection::Keyring, *bytes};
  }
  if (found.locked_item) return {};

  // First start with a keyring: the secret of earlier runs without one moves
  // into it; otherwise a new one is made there.
  if (auto file = read_secret_file(fallback_path)) {
    if (!keep_in_keyring(keyring, *file)) return {KeyProtection::File, *file};
    ::unlink(fallback_path.c_str());
    return {KeyProtection::Keyring, *file};
  }
  SecretBytes fresh;
  if (!random_fill(fresh.data(), fresh.size())) return {};
  DeviceSecret made{KeyProtection::Keyring, fresh};
  if (!keep_in_keyring(keyring, fresh)) made = in_file(fallback_path);
  explicit_bzero(fresh.data(), fresh.size());
  return made;
}

}  // namespace mirl
