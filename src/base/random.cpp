#include "base/random.h"

#include <cerrno>
#include <vector>

#include <sys/random.h>

namespace mirl {

bool random_fill(void* data, std::size_t size) {
  auto* bytes = static_cast<unsigned char*>(data);
  std::size_t got = 0;
  while (got < size) {
    // Blocks only until the kernel's pool is first seeded, then never.
    ssize_t r = ::getrandom(bytes + got, size - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(r);
  }
  return true;
}

std::optional<std::string> random_hex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  if (!random_fill(bytes.data(), n)) return std::nullopt;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xf]);
  }
  return out;
}

}  // namespace mirl
