/*
 * Turns a relay origin into the WebSocket address the page may reach, and refuses any spelling
 * that is not canonical. validate_relay_origin checks characters, authority and port by hand, then
 * has WebKit serialize the origin and compares the text with the result. check_relay_binding goes
 * the other way: it cuts the host out of a finished address, validates it and requires the rebuilt
 * address to match.
 */
#include "relay_config.h"

#include <cctype>

#include <webkit2/webkit2.h>

namespace mirl {
namespace {

bool allowed_byte(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '/' || c == ':' || c == '[' || c == ']';
}

// The URL parser's origin serialization (lower-cased host, default port
// dropped, IPv4 forms normalised) without needing a webview.
std::string origin_serialization(const std::string& text, bool* parsed, std::string* scheme) {
  g_autoptr(WebKitSecurityOrigin) origin = webkit_security_origin_new_for_uri(text.c_str());
  *parsed = false;
  if (!origin) return {};
  const char* protocol = webkit_security_origin_get_protocol(origin);
  const char* host = webkit_security_origin_get_host(origin);
  *parsed = protocol && host && *host;
  if (protocol) *scheme = protocol;
  if (!*parsed) return {};
  g_autofree char* serialized = webkit_security_origin_to_string(origin);
  return serialized ? serialized : "";
}

}  // namespace

Outcome<std::string> validate_relay_origin(std::string_view origin) {
  for (unsigned char c : origin)
    if (!allowed_byte(c)) return Outcome<std::string>::fail(kRelayBadCharacters);

  std::string text(origin);
  // The allowed characters cannot form a user part, query or fragment, so
  // only the path is left to look at besides the serialization itself.
  auto sep = text.find("://");
  if (sep == std::string::npos) return Outcome<std::string>::fail(kRelayUnparsable);
  auto path_at = text.find('/', sep + 3);
  std::string authority = text.substr(sep + 3, path_at == std::string::npos ? std::string::npos : path_at - sep - 3);
  if (authority.empty()) return Outcome<std::string>::fail(kRelayUnparsable);
  // A port must be a number the URL rules accept.
  auto colon = authority.rfind(':');
  auto bracket = authority.rfind(']');
  // The last colon starts a port only outside an IPv6 literal: in [::1] it comes before the
  // bracket, in [::1]:8443 after it.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    std::string port = authority.substr(colon + 1);
    // At most five characters keep std::stoul from overflowing; 70000 passes here and fails the
    // 65535 test. An empty port is left to the canonical comparison.
    if (port.size() > 5) return Outcome<std::string>::fail(kRelayUnparsable);
    for (char c : port)
      if (!std::isdigit(static_cast<unsigned char>(c))) return Outcome<std::string>::fail(kRelayUnparsable);
    if (!port.empty() && std::stoul(port) > 65535) return Outcome<std::string>::fail(kRelayUnparsable);
  }

  bool parsed = false;
  std::string scheme;
  std::string serial = origin_serialization(text, &parsed, &scheme);
  if (!parsed) return Outcome<std::string>::fail(kRelayUnparsable);

  std::string path = path_at == std::string::npos ? "/" : text.substr(path_at);
  bool canonical = scheme == "https" && path == "/" && (text == serial || text == serial + "/");
  if (!canonical) return Outcome<std::string>::fail(kRelayNotCanonical);
  // Skips the 8 characters of the https prefix. Building on serial keeps an optional final slash
  // out of the result.
  return Outcome<std::string>::ok("wss://" + serial.substr(8) + "/relay");
}

Outcome<> check_relay_binding(std::string_view binding) {
  constexpr std::string_view prefix = "wss://";
  constexpr std::string_view suffix = "/relay";
  // The length test keeps prefix and suffix from sharing a slash: a text where they overlap has 11
  // characters, one short of the 12 needed.
  if (binding.size() < prefix.size() + suffix.size() || binding.substr(0, prefix.size()) != prefix ||
      binding.substr(binding.size() - suffix.size()) != suffix)
    return Outcome<>::fail("Native relay binding must be wss://HOST/relay");
  std::string host(binding.substr(prefix.size(), binding.size() - prefix.size() - suffix.size()));
  auto relay = validate_relay_origin("https://" + host);
  if (!relay) return Outcome<>::fail(relay.error);
  // With a doubled slash before relay the host is cut out as "h/", which validates, but the
  // rebuilt address has a single slash and differs.
  if (*relay.value != binding) return Outcome<>::fail("Native relay binding is not in canonical form");
  return Outcome<>::done();
}

}  // namespace mirl
