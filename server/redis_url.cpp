#include "redis_url.h"

namespace mirl::server {
namespace {

// The -1 doubles as a plain "not a hex digit" test for IPv6 hosts.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// On failure `out` may hold the part decoded so far, so callers must discard it.
bool percent_decode(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    // Two characters must follow the sign: "%4" fails here, while "%41" gives 4 * 16 + 1 = 65, the
    // letter A.
    if (i + 2 >= in.size()) return false;
    int hi = hex_value(in[i + 1]), lo = hex_value(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool host_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::variant<RedisUrl, std::string> parse_redis_url(std::string_view text) {
  constexpr std::string_view scheme = "redis://";
  // Tested before the general scheme check, which would refuse it too but with a less helpful
  // message.
  if (text.substr(0, 9) == "rediss://")
    return std::string("TLS to Redis is not supported: keep Redis on a private network and use redis://");
  if (text.substr(0, scheme.size()) != scheme) return std::string("the Redis address must begin with redis://");
  std::string_view rest = text.substr(scheme.size());
  if (rest.find_first_of("?#") != std::string_view::npos)
    return std::string("the Redis address takes no query or fragment");
  // Accepts the bytes 0x21 to 0x7e. Credentials with other bytes must carry them as %-escapes,
  // which are decoded later.
  for (char c : rest)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
      return std::string("the Redis address holds a space or a control character");

  RedisUrl url;
  // The path is at most a database number, which pub/sub ignores.
  if (auto slash = rest.find('/'); slash != std::string_view::npos) {
    std::string_view db = rest.substr(slash + 1);
    if (!db.empty() && !all_digits(db)) return std::string("the Redis address path must be a database number");
    rest = rest.substr(0, slash);
  }
  // The last "@" ends the credentials, so "u:p@ss@db" still gives host db. The first colon then
  // splits them, which lets a password contain colons.
  if (auto at = rest.rfind('@'); at != std::string_view::npos) {
    std::string_view info = rest.substr(0, at);
    rest = rest.substr(at + 1);
    std::string_view user = info, password;
    if (auto colon = info.find(':'); colon != std::string_view::npos) {
      user = info.substr(0, colon);
      password = info.substr(colon + 1);
    }
    if (!percent_decode(user, url.user) || !percent_decode(password, url.password))
      return std::string("the Redis address has a broken %-escape");
    // ":secret@db" is accepted as a password without a user, but "bob@db" is refused.
    if (!url.user.empty() && url.password.empty())
      return std::string("a Redis user needs a password");
  }
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    auto close = rest.find(']');
    if (close == std::string_view::npos) return std::string("the Redis address has an unclosed [");
    // For "[::1]:6380" `close` is 4, so the three characters "::1" remain. The host is stored
    // without brackets.
    std::string_view inner = rest.substr(1, close - 1);
    if (inner.empty()) return std::string("the Redis address has no host");
    for (char c : inner)
      if (hex_value(c) < 0 && c != ':' && c != '.') return std::string("the Redis address has a malformed IPv6 host");
    url.host = std::string(inner);
    std::string_view after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::string("the Redis address has text after its host");
      port = after.substr(1);
      if (port.empty()) return std::string("the Redis port is empty");
    }
  } else {
    std::string_view host = rest;
    // An IPv6 address without brackets fails: "fe80::1" splits into host "fe80" and port ":1",
    // which is not a number.
    if (auto colon = rest.find(':'); colon != std::string_view::npos) {
      host = rest.substr(0, colon);
      port = rest.substr(colon + 1);
      if (port.empty()) return std::string("the Redis port is empty");
    }
    if (host.empty()) return std::string("the Redis address has no host");
    for (char c : host)
      if (!host_name_char(c)) return std::string("the Redis host holds a character a host name cannot have");
    url.host = std::string(host);
  }
  if (!port.empty()) {
    // Five digits at most keeps stoul from overflowing and throwing. "99999" passes here and is
    // refused by the range test below.
    if (!all_digits(port) || port.size() > 5) return std::string("the Redis port must be a number from 1 to 65535");
    unsigned long n = std::stoul(std::string(port));
    if (n == 0 || n > 65535) return std::string("the Redis port must be a number from 1 to 65535");
    url.port = static_cast<std::uint16_t>(n);
  }
  return url;
}

std::string describe(const RedisUrl& url) {
  bool v6 = url.host.find(':') != std::string::npos;
  std::string out = "redis://";
  if (!url.password.empty()) out += (url.user.empty() ? "" : url.user) + ":***@";
  out += v6 ? "[" + url.host + "]" : url.host;
  out += ":" + std::to_string(url.port);
  return out;
}

}  // namespace mirl::server
