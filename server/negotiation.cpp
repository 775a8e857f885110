/*
 * Decides from two request headers whether a file can be sent as Brotli and whether the client's
 * copy is still current. Both functions cut the value at commas, trim each item and test it in
 * place, without copying. An empty header value answers false in both.
 */
#include "negotiation.h"

namespace mirl::server {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] + 32) : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] + 32) : b[i];
    if (x != y) return false;
  }
  return true;
}

// q=0, q=0.0, q=0.00, q=0.000 refuse a coding; anything else (or no q) admits it.
bool q_is_zero(std::string_view params) {
  while (!params.empty()) {
    // With no semicolon left, semi is npos: substr then takes the whole rest and params becomes
    // empty, which ends the loop.
    size_t semi = params.find(';');
    std::string_view p = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    size_t eq = p.find('=');
    if (eq == std::string_view::npos || !iequals(trim(p.substr(0, eq)), "q")) continue;
    std::string_view v = trim(p.substr(eq + 1));
    // Only the digit 0 followed by dots and zeros is zero, so "0.001" fails at its last digit and
    // still admits the coding.
    if (v.empty() || v[0] != '0') return false;
    for (size_t i = 1; i < v.size(); ++i)
      if (v[i] != '.' && v[i] != '0') return false;
    return true;
  }
  return false;
}

}  // namespace

bool accepts_brotli(std::string_view value) {
  bool star = false, br_listed = false, br_ok = false;
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view item = value.substr(0, comma);
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    size_t semi = item.find(';');
    std::string_view coding = trim(item.substr(0, semi));
    std::string_view params = semi == std::string_view::npos ? std::string_view{} : item.substr(semi + 1);
    if (iequals(coding, "br")) {
      br_listed = true;
      br_ok = !q_is_zero(params);
    } else if (coding == "*") {
      star = !q_is_zero(params);
    }
  }
  // An explicit "br" outranks the wildcard wherever it stands: "br;q=0, *" sets star to true but
  // br_ok to false, and the answer is false.
  return br_listed ? br_ok : star;
}

bool etag_matches(std::string_view value, std::string_view etag) {
  auto strip_weak = [](std::string_view t) { return t.starts_with("W/") ? t.substr(2) : t; };
  // The prefix is removed from both sides, so W/"a" matches "a" whichever of the two is weak.
  etag = strip_weak(etag);
  while (!value.empty()) {
    size_t comma = value.find(',');
    std::string_view item = trim(value.substr(0, comma));
    value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    if (item == "*") return true;
    if (strip_weak(item) == etag) return true;
  }
  return false;
}

}  // namespace mirl::server
