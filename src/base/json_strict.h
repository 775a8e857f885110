// Strict JSON reading for records that come from outside the host.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirl {

/// How much structure a record from outside may have.
struct JsonLimits {
  std::size_t depth = 16;      // objects and arrays open at once
  std::size_t members = 4096;  // values in all, at every depth
};

/// Parses exactly one JSON value followed only by white space, refusing
/// duplicate object keys at any depth and anything past `limits` (checked
/// before each value is built, so deep or wide input costs nothing).
/// Answers nothing on any fault.
std::optional<nlohmann::json> parse_json_strict(std::string_view text, JsonLimits limits = {});

}  // namespace mirl
