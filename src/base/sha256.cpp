#include "base/sha256.h"

namespace mirl {

Sha256::Sha256() : sum_(g_checksum_new(G_CHECKSUM_SHA256)) {}

Sha256::~Sha256() { g_checksum_free(sum_); }

void Sha256::update(const void* data, std::size_t size) {
  // GChecksum takes a signed length: feed very large buffers in pieces.
  const auto* p = static_cast<const guchar*>(data);
  constexpr std::size_t kPiece = 1u << 30;
  while (size > 0) {
    std::size_t n = size < kPiece ? size : kPiece;
    g_checksum_update(sum_, p, static_cast<gssize>(n));
    p += n;
    size -= n;
  }
}

std::string Sha256::hex() const { return g_checksum_get_string(sum_); }  // lower-case

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes.data(), bytes.size());
  return digest.hex();
}

}  // namespace mirl
