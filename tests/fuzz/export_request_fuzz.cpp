// fuzz-sources: src/file_exports.cpp src/base/origin.cpp src/base/ids.cpp src/base/json_strict.cpp
// fuzz-packages: glib-2.0
// file_export_request records from the page: any action and body, never a
// crash, and never an accepted "begin" whose file name breaks the rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "file_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the action, so every record shape is reached.
  static const char* const kActions[] = {"begin", "append", "finish", "cancel", "Begin"};
  std::string action = kActions[data[0] % 5];
  std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
  bool valid = mirl::valid_export_request(action, body);
  if (valid && action == "begin") {
    auto record = nlohmann::json::parse(body);
    if (!mirl::valid_export_file_name(record.at("filename").get<std::string>())) std::abort();
  }
  mirl::valid_export_file_name(body);
  return 0;
}
