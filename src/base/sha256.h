// SHA-256 digests written as 64 lower-case hexadecimal digits, the form of
// every digest the host compares or answers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <glib.h>

namespace mirl {

/// A digest fed piece by piece.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t size);
  /// The digest of everything fed so far; no more updates after this.
  std::string hex() const;

 private:
  GChecksum* sum_;
};

/// SHA-256 of bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace mirl
