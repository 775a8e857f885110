// File descriptors and the link-safe opens every file service of the host
// goes through.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace mirl {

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

/// Reads until `size` bytes are in or the file ends; answers the count, or
/// nothing on a read error.
std::optional<std::size_t> read_up_to(int fd, void* data, std::size_t size);

/// Whether two stats describe the very same file.
inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

/// The canonical absolute form of `path` (links resolved), or nothing.
std::optional<std::string> canonical_path(const std::string& path);

/// Opens the directory at a canonical absolute path by walking it one
/// component at a time without following any link, so a link planted
/// anywhere on the path fails the open instead of redirecting it.
UniqueFd open_directory_nofollow(const std::string& canonical);

/// Opens the directory `name` in `dir` (AT_FDCWD for a path) for reading,
/// refusing a link in its last component.
UniqueFd open_directory_at_nofollow(int dir, const std::string& name);

/// Opens the regular file `name` in `dir` (AT_FDCWD for a path) for reading,
/// refusing a link in its last component and anything but a regular file;
/// `st` receives the open file's status.
UniqueFd open_regular_at_nofollow(int dir, const std::string& name, struct stat* st);

}  // namespace mirl
