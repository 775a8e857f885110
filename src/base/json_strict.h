// Strict JSON reading for records that come from outside the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace mirl {

/// Parses exactly one JSON value followed only by white space, refusing
/// duplicate object keys at any depth and, when `max_depth` is given,
/// objects and arrays nested deeper than that. Answers nothing on any fault.
std::optional<nlohmann::json> parse_json_strict(std::string_view text, std::size_t max_depth = SIZE_MAX);

}  // namespace mirl
