// The relay binding marker carried in the executable's data.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mirl {

inline constexpr std::string_view kMarkerPrefix = "MIRL_NATIVE_RELAY_BINDING=";
inline constexpr std::string_view kMarkerSuffix = "|END_MIRL_NATIVE_RELAY_BINDING|";

/// The marker exactly as the executable holds it right now.
std::string read_binding_marker();

/// The relay binding between prefix and suffix, or nothing.
std::optional<std::string> parse_binding_marker(std::string_view marker);

}  // namespace mirl
