// The assistance contract as the desktop host speaks it: the five actions,
// the text rules, the size limits, the native command records and the checks
// on the assistance program's answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/outcome.h"

namespace mirl::assistance {

/// The errors the page tells apart.
namespace code {
inline constexpr const char* kInvalid = "MIRL_ASSISTANCE_HOST_INVALID";
inline constexpr const char* kUnavailable = "MIRL_ASSISTANCE_HOST_UNAVAILABLE";
}  // namespace code

/// Size limits, in UTF-8 bytes.
inline constexpr std::size_t kMaxRequestBody = 524288;
inline constexpr std::size_t kMaxAnswer = 65536;
inline constexpr std::size_t kMaxInferAnswer = 8388608;
/// Length limit of an authorization address, in UTF-16 code units.
inline constexpr std::size_t kMaxAuthorizationUrl = 16384;

/// The path every authorization address of the provider has.
inline constexpr std::string_view kAuthorizationPath = "/api/accounts/authorize";

/// The five actions of the contract.
enum class Action { Connection, Connect, Disconnect, Infer, Select };

/// One action's HTTP form.
struct ActionInfo {
  Action action;
  std::string_view name;
  std::string_view path;
  bool post;                 // GET for "connection" only
  std::size_t answer_limit;  // bytes of a successful answer's body
};

/// The action named `name`, or null.
const ActionInfo* find_action(std::string_view name);
/// The HTTP form of `action`.
const ActionInfo& action_info(Action action);

/// Text of at most `n` UTF-16 code units (well-formed UTF-8, so no unpaired
/// surrogate half).
bool is_text_of_at_most(std::string_view text, std::size_t n);
/// Text of at most `n` units, not blank after trimming, without U+0000 to
/// U+001F or U+007F.
bool is_label(std::string_view text, std::size_t n = 256);
/// A label of at most 160 characters.
bool is_model_id(std::string_view text);
/// `^[A-Za-z0-9_-]{1,256}$`.
bool is_session_token(std::string_view text);
/// `^[A-Za-z0-9_-]{1,64}$`.
bool is_profile_id(std::string_view text);
/// A lower-case version-4 UUID.
bool is_request_id(std::string_view text);
/// 64 lower-case hexadecimal characters: launch capabilities and the tokens
/// the desktop host hands the page.
bool is_host_secret(std::string_view text);

/// The checked arguments of `assistance_request`.
struct RelayRequest {
  std::string request_id;
  Action action = Action::Connection;
  bool recover = false;
  std::optional<std::string> csrf;  // present exactly when the action is not "connection"
  std::optional<std::string> body;  // likewise
};

/// Checks the argument record of `assistance_request`; fails with kInvalid.
/// Members it does not know are left to the bridge, which passes only the
/// declared ones.
Outcome<RelayRequest> read_relay_request(const nlohmann::json& args);

/// A relayed answer as the page receives it.
struct RelayAnswer {
  int status = 0;
  std::optional<std::string> content_type;  // "application/json" for a successful answer
  std::string body;
};

/// The result record of `assistance_request`: exactly `status`,
/// `contentType` and `body`.
nlohmann::json relay_answer_record(const RelayAnswer& answer);

/// Whether a successful answer's content type is exactly "application/json"
/// or "application/json;charset=utf-8".
bool is_json_content_type(std::string_view content_type);

/// A "connection" or "select" answer: the assistance program's session
/// token and the answer object it came in.
struct SessionAnswer {
  std::string token;
  nlohmann::json object;
};

/// Reads a "connection" or "select" answer body: a JSON object (no
/// duplicate keys) whose `csrf` is a lower-case version-4 UUID.
Outcome<SessionAnswer> read_session_answer(std::string_view body);

/// The answer object written out again with `front_token` as its `csrf`.
std::string with_session_token(nlohmann::json object, std::string_view front_token);

/// The authorization address of a "connect" answer, in full and bare.
struct Authorization {
  std::string url;   // opened by the desktop host only
  std::string bare;  // what the page sees: scheme, host and path
};

/// Whether `url` is a canonical https address on `provider_host` with the
/// authorization path, a non-empty query and nothing else: no port, no user
/// part, no fragment, no control character, nothing a URL parser would
/// rewrite.
bool is_authorization_address(std::string_view url, std::string_view provider_host);

/// Reads a "connect" answer body: exactly one member `url`, an
/// authorization address on `provider_host`.
Outcome<Authorization> read_authorization_answer(std::string_view body, std::string_view provider_host);

/// The body of a cancellation request for `request_id`.
std::string cancellation_body(std::string_view request_id);

}  // namespace mirl::assistance
