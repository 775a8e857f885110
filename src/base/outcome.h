// The one result type of the host's fallible steps: start-up checks, policy
// and relay rules, the setup step and the copy services.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mirl {

/// A value, or the text that explains its absence (an error code the page
/// compares, or a refusal sentence for the start-up messages).
template <typename T = void>
struct [[nodiscard]] Outcome {
  std::optional<T> value;
  std::string error;  // set exactly when value is empty

  static Outcome ok(T v) { return {std::move(v), {}}; }
  static Outcome fail(std::string_view why) { return {std::nullopt, std::string(why)}; }
  explicit operator bool() const { return value.has_value(); }
};

/// Success, or the text that explains the failure.
template <>
struct [[nodiscard]] Outcome<void> {
  bool failed = false;
  std::string error;

  static Outcome done() { return {}; }
  static Outcome fail(std::string_view why) { return {true, std::string(why)}; }
  explicit operator bool() const { return !failed; }
};

}  // namespace mirl
