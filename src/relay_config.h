// Relay origin rules: the relay the page may reach is fixed at build time and
// must be written exactly as its canonical origin.
#pragma once

#include <string>
#include <string_view>

#include "base/outcome.h"

namespace mirl {

/// Refusal texts of relay origin validation.
inline constexpr const char* kRelayBadCharacters = "Invalid native relay origin characters";
inline constexpr const char* kRelayUnparsable = "Invalid native relay origin";
inline constexpr const char* kRelayNotCanonical = "Native relay requires a canonical HTTPS origin only";

/// "https://" + host[:port] (optionally with a final "/") → "wss://host[:port]/relay",
/// or the refusal text. Anything a URL parser would normalise is refused.
Outcome<std::string> validate_relay_origin(std::string_view origin);

/// The relay URL of a binding, validated end to end: the binding must be
/// reproduced byte for byte from its own host. Fails with the refusal text.
Outcome<> check_relay_binding(std::string_view binding);

}  // namespace mirl
