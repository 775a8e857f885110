// fuzz-sources: src/app/bridge.cpp src/base/origin.cpp src/base/ids.cpp src/base/json_strict.cpp
// fuzz-packages: webkit2gtk-4.1
// Calls posted to the bridge: any message, never a crash; none reaches a
// command without the run's token and a frame on the application origin;
// each is answered exactly once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/bridge.h"

namespace {

const std::string kToken(64, 'a');
int g_ran = 0;

mirl::Bridge& bridge() {
  static mirl::Bridge b(
      {
          {"writing_fullscreen", {{"leave", mirl::ArgType::Boolean}}, [](auto&, auto&, mirl::Reply r) {
             ++g_ran;
             r(mirl::CommandResult::null());
           }},
          {"copy_write",
           {{"id", mirl::ArgType::String}, {"slot", mirl::ArgType::Integer}},
           [](auto&, const nlohmann::json& a, mirl::Reply r) {
             ++g_ran;
             // The handler sees exactly its checked arguments.
             if (a.size() != 2 || !a.at("id").is_string() || !a.at("slot").is_number_integer()) std::abort();
             r(mirl::CommandResult::null());
           }},
      },
      kToken, std::string(32, 'b'), {"file", {}});
  return b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string message(reinterpret_cast<const char*>(data), size);
  int answers = 0;
  g_ran = 0;
  bridge().dispatch(message, {"main", "app://localhost/", {}}, [&](mirl::CommandResult) { ++answers; });
  // Unowned, the default context runs each answer at once.
  if (answers != 1) std::abort();
  if (g_ran && (message.find(kToken) == std::string::npos || message.find("app://localhost") == std::string::npos))
    std::abort();
  return 0;
}
