#include "app/marker.h"

#include "build_config.h"

// Writable data in a section of its own: the compiler cannot assume its
// contents, and a packaging step can find and rewrite it in the file. The
// spare room after the terminating NUL lets a longer binding fit.
extern "C" {
__attribute__((used, section(".mirl_binding"))) char mirl_relay_binding_marker[512] =
    "MIRL_NATIVE_RELAY_BINDING=wss://" MIRL_BUILD_RELAY_HOST "/relay|END_MIRL_NATIVE_RELAY_BINDING|";
}

namespace mirl {

std::string read_binding_marker() {
  // Read through a volatile view so each byte comes from memory at run time.
  const volatile char* bytes = mirl_relay_binding_marker;
  std::string out;
  for (size_t i = 0; i < sizeof mirl_relay_binding_marker && bytes[i] != '\0'; ++i) out.push_back(bytes[i]);
  return out;
}

std::optional<std::string> parse_binding_marker(std::string_view marker) {
  if (marker.size() < kMarkerPrefix.size() || marker.substr(0, kMarkerPrefix.size()) != kMarkerPrefix)
    return std::nullopt;
  if (marker.size() < kMarkerPrefix.size() + kMarkerSuffix.size() ||
      marker.substr(marker.size() - kMarkerSuffix.size()) != kMarkerSuffix)
    return std::nullopt;
  return std::string(marker.substr(kMarkerPrefix.size(), marker.size() - kMarkerPrefix.size() - kMarkerSuffix.size()));
}

}  // namespace mirl
