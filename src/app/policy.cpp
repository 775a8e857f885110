/*
 * Builds and edits the Content-Security-Policy as plain text, and writes the script that defines
 * the page globals. rewrite_policy cuts a policy at its semicolons, trims each piece and extends
 * connect-src, then joins the pieces with "; ", the separator policy_with_script_hashes searches
 * for. No state is kept between calls, and a refused policy comes back as a failed Outcome.
 */
#include "app/policy.h"

#include <vector>

namespace mirl {
namespace {

// Length of a Unicode white-space character at s[i] in UTF-8, else 0.
size_t white_space_at(std::string_view s, size_t i) {
  unsigned char c = s[i];
  if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
  auto rest = s.substr(i);
  auto starts = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
  if (starts("\xc2\x85") || starts("\xc2\xa0")) return 2;
  if (starts("\xe1\x9a\x80") || starts("\xe2\x80\xa8") || starts("\xe2\x80\xa9") || starts("\xe2\x80\xaf") ||
      starts("\xe2\x81\x9f") || starts("\xe3\x80\x80"))
    return 3;
  // Covers the run E2 80 80 to E2 80 8A; the size test comes first because the text may end inside
  // a character.
  if (rest.size() >= 3 && c == 0xe2 && static_cast<unsigned char>(rest[1]) == 0x80 &&
      static_cast<unsigned char>(rest[2]) >= 0x80 && static_cast<unsigned char>(rest[2]) <= 0x8a)
    return 3;
  return 0;
}

std::string_view trim(std::string_view s) {
  size_t b = 0;
  while (b < s.size()) {
    size_t n = white_space_at(s, b);
    if (!n) break;
    b += n;
  }
  s = s.substr(b);
  // Trim from the end by rescanning: pieces are short.
  size_t end = s.size();
  // Each pass scans forward for a space that ends exactly at `end`, so a multi-byte one is cut
  // whole: "a", a plain space and a two-byte space take end from 4 to 2 to 1.
  for (;;) {
    size_t last_ws = std::string_view::npos;
    for (size_t i = 0; i < end;) {
      size_t n = white_space_at(s, i);
      if (n && i + n == end) {
        last_ws = i;
        break;
      }
      i += n ? n : 1;
    }
    if (last_ws == std::string_view::npos) break;
    end = last_ws;
  }
  return s.substr(0, end);
}

std::string_view directive_name(std::string_view piece) {
  for (size_t i = 0; i < piece.size(); ++i)
    if (white_space_at(piece, i)) return piece.substr(0, i);
  return piece;
}

}  // namespace

std::string configured_policy(std::string_view gateway_origin) {
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
         "img-src 'self' blob: data:; connect-src 'self' " +
         std::string(gateway_origin) +
         "; worker-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";
}

Outcome<std::string> rewrite_policy(std::string_view policy, std::string_view gateway_origin,
                                     std::string_view relay_binding) {
  std::vector<std::string> pieces;
  bool seen = false;
  const std::string expected = "connect-src 'self' " + std::string(gateway_origin);
  size_t start = 0;
  while (start <= policy.size()) {
    size_t semi = policy.find(';', start);
    std::string_view piece = trim(policy.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start));
    // Without a further semicolon, start goes one past the size and ends the loop; a trailing
    // semicolon leaves it equal to the size, for one last empty piece that is skipped.
    start = semi == std::string_view::npos ? policy.size() + 1 : semi + 1;
    if (piece.empty()) continue;
    if (directive_name(piece) == "connect-src") {
      // The match is byte for byte, so an extra source or a doubled space is refused, and so is a
      // second connect-src even when identical to the first.
      if (seen || piece != expected) return Outcome<std::string>::fail(kUnexpectedConnectionPolicy);
      // A source path ending in a slash matches the addresses below it, one without it only that
      // exact path.
      pieces.push_back(expected + " " + std::string(relay_binding) + "/");
      seen = true;
    } else {
      pieces.emplace_back(piece);
    }
  }
  if (!seen) return Outcome<std::string>::fail(kMissingConnectionPolicy);
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += "; ";
    out += pieces[i];
  }
  return Outcome<std::string>::ok(std::move(out));
}

std::string policy_script(std::string_view release_id, std::string_view relay_binding,
                          std::string_view assistance_mode, bool copies, bool exports) {
  auto str = [](std::string_view name, std::string_view value) {
    return "Object.defineProperty(globalThis, '" + std::string(name) + "', { value: '" + std::string(value) +
           "', writable: false, configurable: false });";
  };
  auto flag = [](std::string_view name, bool value) {
    return "Object.defineProperty(globalThis, '" + std::string(name) + "', { value: " + (value ? "true" : "false") +
           ", writable: false, configurable: false });";
  };
  return str("__MIRL_PACKAGED_RELEASE__", release_id) + " " + str("__MIRL_NATIVE_RELAY__", relay_binding) + " " +
         str("__MIRL_NATIVE_ASSISTANCE__", assistance_mode) + " " + flag("__MIRL_NATIVE_COPIES__", copies) + " " +
         flag("__MIRL_NATIVE_EXPORT__", exports);
}

std::string policy_with_script_hashes(const std::string& policy, const std::string& hashes) {
  if (hashes.empty()) return policy;
  const std::string key = "script-src ";
  size_t at = policy.rfind(key, 0) == 0 ? 0 : policy.find("; " + key);
  if (at == std::string::npos) return policy;
  // Steps over the "; " so the next search finds this directive's own end. In "default-src 'self';
  // script-src 'self'; ..." at goes from 18 to 20 and end is 37; left at 18, the hashes would land
  // in default-src.
  if (at != 0) at += 2;
  size_t end = policy.find(';', at);
  if (end == std::string::npos) end = policy.size();
  return policy.substr(0, end) + " " + hashes + policy.substr(end);
}

}  // namespace mirl
