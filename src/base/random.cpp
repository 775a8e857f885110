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

std::optional<std::string> random_uuid_v4() {
  auto hex = random_hex(16);
  if (!hex) return std::nullopt;
  std::string h = *hex;
  static constexpr char kDigits[] = "0123456789abcdef";
  // The version nibble is 4; the variant keeps the two low bits of its random digit.
  auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
  h[12] = '4';
  h[16] = kDigits[8 + (value(h[16]) & 3)];
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

}  // namespace mirl
