// fuzz-sources: src/base/origin.cpp src/base/ids.cpp
// fuzz-packages:
// Addresses the engine hands over, as an attacker would shape them: never a
// crash, and nothing is taken for the application's own origin or one of its
// blobs unless it is exactly that origin followed by a path, query or fragment.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/origin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view uri(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kOrigin = "app://localhost";
  if (mirl::is_application_address(uri)) {
    if (uri.substr(0, kOrigin.size()) != kOrigin) std::abort();
    if (uri.size() > kOrigin.size() && std::string_view("/?#").find(uri[kOrigin.size()]) == std::string_view::npos)
      std::abort();
  }
  if (mirl::is_own_blob_address(uri) && (uri.substr(0, 5) != "blob:" || !mirl::is_application_address(uri.substr(5))))
    std::abort();
  return 0;
}
