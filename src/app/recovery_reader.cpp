/*
 * Finds the resource folder from the executable's path and reads the recovery page from it.
 * read_recovery_reader checks the path before opening, the open descriptor before and after
 * reading, then the path again, and judges the content last; a failed step gives nullopt, so the
 * caller gets the complete text or nothing.
 */
#include "app/recovery_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>

#include "base/files.h"
#include "base/sha256.h"

namespace mirl {
namespace {

// lstat reports a symbolic link itself, so one as the last component fails; links higher up are
// followed, which is why the reader tests each level from the resource folder down.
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

std::string resource_folder() {
  g_autofree char* exe_path = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe_path) return {};
  std::string exe(exe_path);
  std::string dir = exe.substr(0, exe.rfind('/'));
  // "/usr/bin/x" gives "/usr/share/mirl", "/opt/x" gives "/opt", and "/x" leaves dir empty and
  // gives "/".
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

  struct stat st {};
  UniqueFd fd = open_regular_at_nofollow(AT_FDCWD, file, &st);
  if (!fd.valid() || !is_regular_of_size(st, expected_bytes)) return std::nullopt;
  std::string bytes(expected_bytes, '\0');
  // A file that ends earlier than its size said fails as surely as a wrong one.
  auto got = read_up_to(fd.get(), bytes.data(), expected_bytes);
  if (!got || *got != expected_bytes) return std::nullopt;
  if (::fstat(fd.get(), &st) != 0 || !is_regular_of_size(st, expected_bytes)) return std::nullopt;
  fd.reset();
  // The folder and file must still be what they were when opened.
  if (!is_dir_nofollow(folder) || !path_is_regular_of_size(file, expected_bytes)) return std::nullopt;

  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return std::nullopt;
  // Hashes the copy in memory that is returned, so a later change to the file cannot matter; the
  // expected digest must be spelled as sha256_hex spells it.
  if (sha256_hex(bytes) != expected_sha256) return std::nullopt;
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) return std::nullopt;
  return bytes;
}

}  // namespace mirl
