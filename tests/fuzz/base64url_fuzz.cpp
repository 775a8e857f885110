// fuzz-sources: src/base/base64url.cpp
// fuzz-packages:
// The copy text of copy_write: any text, never a crash; an accepted text is
// the one canonical encoding of its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../host/support/base64url_encode.h"
#include "base/base64url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto bytes = mirl::decode_base64url_strict(text);
  if (bytes && mirl::test::base64url_encode({reinterpret_cast<const char*>(bytes->data()), bytes->size()}) != text)
    std::abort();
  return 0;
}
