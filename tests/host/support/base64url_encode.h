// The page's side of the copy text, for tests: unpadded base64url with zero
// leftover bits, through the host's own encoder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/base64url.h"

namespace mirl::test {

/// Encodes bytes as the page does before `copy_write`.
inline std::string base64url_encode(std::string_view bytes) {
  return encode_base64url(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace mirl::test
