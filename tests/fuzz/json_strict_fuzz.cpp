// fuzz-sources: src/base/json_strict.cpp
// fuzz-packages:
// Strict JSON reading of bridge calls and grant files: any bytes, never a
// crash; whatever is accepted reads back the same after writing it out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/json_strict.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = mirl::parse_json_strict(text);
  if (!value) return 0;
  auto again = mirl::parse_json_strict(value->dump());
  if (!again || *again != *value) std::abort();
  return 0;
}
