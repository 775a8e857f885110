/*
 * Checks what the page asks for and what the assistance program answers, and writes the JSON that
 * goes back out. Small predicates judge characters, lengths and tokens; the readers combine them
 * and return either a complete record or kInvalid. No mutable state is kept, so the functions can
 * be called in any order.
 */
#include "assistance_contract.h"

#include <array>

#include "base/ids.h"
#include "base/json_strict.h"
#include "base/utf8.h"

namespace mirl::assistance {
namespace {

using nlohmann::json;

// Both lookups below scan this table, so an action without a row is refused by name and gets the
// first row's form by value. Only infer has the larger answer limit, 8 MiB against 64 KiB.
constexpr std::array<ActionInfo, 5> kActions{{
    {Action::Connection, "connection", "/assistance/connection", false, kMaxAnswer},
    {Action::Connect, "connect", "/assistance/connect", true, kMaxAnswer},
    {Action::Disconnect, "disconnect", "/assistance/disconnect", true, kMaxAnswer},
    {Action::Infer, "infer", "/assistance/infer", true, kMaxInferAnswer},
    {Action::Select, "select", "/assistance/select", true, kMaxAnswer},
}};

// Answers only ever hold small records; deeper nesting is refused before
// anything walks it recursively.
constexpr std::size_t kMaxAnswerDepth = 32;
// An answer is bounded in bytes already; its members are bounded by those.
constexpr JsonLimits kAnswerLimits{kMaxAnswerDepth, 1 << 20};

bool is_token_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

bool is_token_of(std::string_view text, std::size_t max) {
  if (text.empty() || text.size() > max) return false;
  for (char c : text)
    if (!is_token_char(c)) return false;
  return true;
}

// JavaScript's trim() set, which is what "blank after trimming" means to the
// page: ASCII white space, U+0085 excluded, and the Unicode space separators.
bool is_trimmed_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the next code point of well-formed UTF-8 (checked beforehand).
char32_t next_code_point(std::string_view text, std::size_t& i) {
  auto b = static_cast<unsigned char>(text[i]);
  std::size_t extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : 3;
  // The lead byte keeps its low bits and each following byte adds six. U+00E9 is C3 A9: C3 & 1F
  // gives 3, then 3 << 6 | 29 gives E9. The reads beyond i rely on the sequence being complete.
  char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  i += extra + 1;
  return cp;
}

// Characters that the URL standard leaves as they are in the query of an
// https address: printable ASCII without space, '"', '#', '<', '>' and '\''.
bool is_canonical_query_char(char c) {
  // Bytes of 0x80 and up fail whether char is signed (negative) or unsigned (above 0x7E).
  return c > 0x20 && c < 0x7F && c != '"' && c != '#' && c != '<' && c != '>' && c != '\'';
}

// Null stands for both a missing member and one of another type, so callers refuse the two alike.
// The pointer looks into args and is good only while args is unchanged.
const std::string* string_member(const json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

const ActionInfo* find_action(std::string_view name) {
  for (const auto& a : kActions)
    if (a.name == name) return &a;
  return nullptr;
}

const ActionInfo& action_info(Action action) {
  for (const auto& a : kActions)
    if (a.action == action) return a;
  return kActions[0];
}

bool is_text_of_at_most(std::string_view text, std::size_t n) {
  // No value means the text could not be measured, and it is refused. A character beyond U+FFFF
  // takes two units though it is four bytes.
  auto units = utf16_length(text);
  return units && *units <= n;
}

bool is_label(std::string_view text, std::size_t n) {
  // Goes first for more than length: the decoding below needs text that has already passed as
  // well-formed UTF-8.
  if (!is_text_of_at_most(text, n)) return false;
  bool blank = true;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = next_code_point(text, i);
    if (c <= 0x1F || c == 0x7F) return false;
    if (!is_trimmed_space(c)) blank = false;
  }
  return !blank;
}

bool is_model_id(std::string_view text) { return is_label(text, 160); }

bool is_session_token(std::string_view text) { return is_token_of(text, 256); }

bool is_profile_id(std::string_view text) { return is_token_of(text, 64); }

bool is_request_id(std::string_view text) { return is_lower_uuid_v4(text); }

bool is_host_secret(std::string_view text) { return is_lower_hex(text, 64); }

Outcome<RelayRequest> read_relay_request(const json& args) {
  using R = Outcome<RelayRequest>;
  if (!args.is_object()) return R::fail(code::kInvalid);
  const std::string* id = string_member(args, "requestId");
  const std::string* action_name = string_member(args, "action");
  if (!id || !is_request_id(*id) || !action_name) return R::fail(code::kInvalid);
  const ActionInfo* action = find_action(*action_name);
  if (!action) return R::fail(code::kInvalid);

  RelayRequest request;
  request.request_id = *id;
  request.action = action->action;
  bool is_connection = action->action == Action::Connection;
  // An absent recover leaves the default false, and an explicit false is accepted with every
  // action; true goes with connection only.
  if (auto it = args.find("recover"); it != args.end()) {
    if (!it->is_boolean()) return R::fail(code::kInvalid);
    request.recover = it->get<bool>();
    if (request.recover && !is_connection) return R::fail(code::kInvalid);
  }
  bool has_csrf = args.contains("csrf");
  bool has_body = args.contains("body");
  // Presence alone counts here, so even a null csrf or body refuses a connection request.
  if (is_connection) {
    if (has_csrf || has_body) return R::fail(code::kInvalid);
    return R::ok(std::move(request));
  }
  const std::string* csrf = string_member(args, "csrf");
  const std::string* body = string_member(args, "body");
  // The size is compared in bytes before the UTF-8 scan, so an oversized body is not walked. Only
  // the token's form is checked here, not whether it is the current one.
  if (!csrf || !is_session_token(*csrf) || !body || body->size() > kMaxRequestBody || !is_utf8(*body))
    return R::fail(code::kInvalid);
  request.csrf = *csrf;
  request.body = *body;
  return R::ok(std::move(request));
}

json relay_answer_record(const RelayAnswer& answer) {
  json record = json::object();
  record["status"] = answer.status;
  record["contentType"] = answer.content_type ? json(*answer.content_type) : json(nullptr);
  record["body"] = answer.body;
  return record;
}

bool is_json_content_type(std::string_view content_type) {
  return content_type == "application/json" || content_type == "application/json;charset=utf-8";
}

Outcome<SessionAnswer> read_session_answer(std::string_view body) {
  using R = Outcome<SessionAnswer>;
  auto value = parse_json_strict(body, kAnswerLimits);
  if (!value || !value->is_object()) return R::fail(code::kInvalid);
  const std::string* csrf = string_member(*value, "csrf");
  if (!csrf || !is_lower_uuid_v4(*csrf)) return R::fail(code::kInvalid);
  // The braces evaluate left to right: the token is copied out before value, which csrf points
  // into, is moved away. Swapping the members would read the token from a moved-from object.
  SessionAnswer answer{*csrf, std::move(*value)};
  return R::ok(std::move(answer));
}

std::string with_session_token(json object, std::string_view front_token) {
  object["csrf"] = std::string(front_token);
  return object.dump();
}

bool is_authorization_address(std::string_view url, std::string_view provider_host) {
  // An empty host has to be refused here, since the prefix would otherwise be built with no host
  // in it.
  if (provider_host.empty() || !is_text_of_at_most(url, kMaxAuthorizationUrl)) return false;
  // Written out this way, the address already is its own canonical form:
  // nothing between the host and the path leaves room for a port or a user
  // part, and the query's characters are the ones a parser keeps as they are.
  const std::string prefix = "https://" + std::string(provider_host) + std::string(kAuthorizationPath) + "?";
  // A length equal to the prefix means nothing follows the question mark, so <= also refuses an
  // empty query.
  if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0) return false;
  for (char c : url.substr(prefix.size()))
    if (!is_canonical_query_char(c)) return false;
  return true;
}

Outcome<Authorization> read_authorization_answer(std::string_view body, std::string_view provider_host) {
  using R = Outcome<Authorization>;
  auto value = parse_json_strict(body, kAnswerLimits);
  if (!value || !value->is_object() || value->size() != 1) return R::fail(code::kInvalid);
  const std::string* url = string_member(*value, "url");
  if (!url || !is_authorization_address(*url, provider_host)) return R::fail(code::kInvalid);
  // The question mark is certain to be there, because the accepted prefix ends in one; cutting at
  // it leaves the query out of what the page sees.
  Authorization a{*url, url->substr(0, url->find('?'))};
  return R::ok(std::move(a));
}

std::string cancellation_body(std::string_view request_id) {
  return json{{"requestId", std::string(request_id)}}.dump();
}

}  // namespace mirl::assistance
