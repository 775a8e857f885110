// Strict JSON reading for records that come from outside the host.
#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirl {

/// Parses exactly one JSON value followed only by white space, refusing
/// duplicate object keys at any depth. Answers nothing on any fault.
std::optional<nlohmann::json> parse_json_strict(std::string_view text);

}  // namespace mirl
