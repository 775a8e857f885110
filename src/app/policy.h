// The security policy of every page and the page globals' script.
#pragma once

#include <string>
#include <string_view>

#include "base/outcome.h"

namespace mirl {

/// Refusal texts of the policy rewrite.
inline constexpr const char* kMissingConnectionPolicy = "Missing native connection policy";
inline constexpr const char* kUnexpectedConnectionPolicy = "Unexpected native connection policy";

/// The configured policy, before the relay is added to `connect-src`.
std::string configured_policy(std::string_view gateway_origin);

/// Adds the relay source to the one expected `connect-src` directive and
/// normalises the separators; refuses any other shape of that directive
/// with kMissingConnectionPolicy or kUnexpectedConnectionPolicy.
Outcome<std::string> rewrite_policy(std::string_view policy, std::string_view gateway_origin,
                                     std::string_view relay_binding);

/// The five read-only globals, defined before any page script runs.
std::string policy_script(std::string_view release_id, std::string_view relay_binding,
                          std::string_view assistance_mode, bool copies, bool exports);

/// Appends hash sources to the `script-src` directive of a policy.
std::string policy_with_script_hashes(const std::string& policy, const std::string& hashes);

}  // namespace mirl
