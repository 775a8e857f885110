#include "app/recovery_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

namespace mirl {
namespace {

bool is_dir_nofollow(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_regular_of_size(const struct stat& st, size_t bytes) {
  return S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) == bytes;
}

bool path_is_regular_of_size(const std::string& path, size_t bytes) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && is_regular_of_size(st, bytes);
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = g_checksum_get_string(sum);
  g_checksum_free(sum);
  return out;
}

std::string resource_folder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  std::string dir = exe.substr(0, exe.rfind('/'));
  if (dir.size() >= 4 && dir.compare(dir.size() - 4, 4, "/bin") == 0)
    return dir.substr(0, dir.size() - 4) + "/share/mirl";
  return dir.empty() ? "/" : dir;
}

std::optional<std::string> read_recovery_reader(const std::string& resources, size_t expected_bytes,
                                                std::string_view expected_sha256) {
  if (resources.empty() || !is_dir_nofollow(resources)) return std::nullopt;
  const std::string folder = resources + "/recovery";
  const std::string file = folder + "/index.html";
  if (!is_dir_nofollow(folder) || !path_is_regular_of_size(file, expected_bytes)) return std::nullopt;

  int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::string bytes(expected_bytes, '\0');
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && is_regular_of_size(st, expected_bytes);
  size_t got = 0;
  while (ok && got < expected_bytes) {
    ssize_t n = read(fd, bytes.data() + got, expected_bytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else got += static_cast<size_t>(n);
  }
  ok = ok && fstat(fd, &st) == 0 && is_regular_of_size(st, expected_bytes);
  close(fd);
  if (!ok) return std::nullopt;
  // The folder and file must still be what they were when opened.
  if (!is_dir_nofollow(folder) || !path_is_regular_of_size(file, expected_bytes)) return std::nullopt;

  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return std::nullopt;
  if (sha256_hex(bytes) != expected_sha256) return std::nullopt;
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::nullopt;
  return bytes;
}

}  // namespace mirl
