#include "base/files.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace mirl {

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

std::optional<std::size_t> read_up_to(int fd, void* data, std::size_t size) {
  auto* p = static_cast<unsigned char*>(data);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::optional<std::string> canonical_path(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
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

UniqueFd open_directory_at_nofollow(int dir, const std::string& name) {
  if (name.empty() || name.find('\0') != std::string::npos) return {};
  // O_NOFOLLOW refuses a link in the last component, whatever it points at.
  return UniqueFd(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

UniqueFd open_regular_at_nofollow(int dir, const std::string& name, struct stat* st) {
  if (name.empty() || name.find('\0') != std::string::npos) return {};
  // Looked at before opening: opening a device or a FIFO can itself have effects.
  if (::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st->st_mode)) return {};
  // O_NONBLOCK: a FIFO swapped in after the look must not hang the caller.
  UniqueFd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() || ::fstat(fd.get(), st) != 0 || !S_ISREG(st->st_mode)) return {};
  return fd;
}

}  // namespace mirl
