#include "base/random.h"

#include <cerrno>
#include <vector>

#include <sys/random.h>

namespace mirl {

std::optional<std::string> random_hex(std::size_t n) {
  std::vector<unsigned char> bytes(n);
  std::size_t got = 0;
  while (got < n) {
    // Blocks only until the kernel's pool is first seeded, then never.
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

}  // namespace mirl
