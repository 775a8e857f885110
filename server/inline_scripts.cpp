/*
 * Scans a page once from front to back, pairs each "<script" tag with the next "</script>", and
 * turns the text between them into a quoted SHA-256 source. Tags carrying a src attribute add
 * nothing to the result. The small character helpers use ASCII ranges rather than the locale, so
 * the result depends only on the bytes of the page.
 */
#include "inline_scripts.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace mirl::server {
namespace {

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive find of an ASCII needle.
size_t ifind(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.size() > hay.size()) return std::string_view::npos;
  // Only the haystack is folded to lower case, so the needle must already be lower case or it can
  // never match.
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool js_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// /\bsrc\s*=/ over the attribute text (case-sensitive, as the build's scan).
bool has_src(std::string_view attrs) {
  for (size_t i = attrs.find("src"); i != std::string_view::npos; i = attrs.find("src", i + 1)) {
    // A word character just before means the match is the tail of a longer name, as in "xsrc=".
    if (i > 0 && word_char(attrs[i - 1])) continue;
    size_t j = i + 3;
    while (j < attrs.size() && js_space(attrs[j])) ++j;
    if (j < attrs.size() && attrs[j] == '=') return true;
  }
  return false;
}

std::string hash_source(std::string_view script) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(script.data()), script.size(), digest);
  // Base64 turns 32 digest bytes into 44 characters, and EVP_EncodeBlock also writes a final NUL
  // that its return value leaves out, hence 45.
  unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(b64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<size_t>(n)) + "'";
}

}  // namespace

std::string inline_script_hashes(std::string_view html) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t open = ifind(html, "<script", pos);
    if (open == std::string_view::npos) break;
    size_t after = open + 7;
    // A longer tag name such as "<scripts" is no script element, so the search resumes one
    // character further on.
    if (after < html.size() && word_char(html[after])) {
      pos = open + 1;
      continue;
    }
    size_t gt = html.find('>', after);
    if (gt == std::string_view::npos) break;
    size_t close = ifind(html, "</script>", gt + 1);
    if (close == std::string_view::npos) break;
    std::string_view attrs = html.substr(after, gt - after);
    if (!has_src(attrs)) {
      if (!out.empty()) out += ' ';
      // The hash must cover the exact bytes between the tags, whitespace included. In
      // "<script>a</script>" gt is 7 and close is 9, so one byte from offset 8 is hashed.
      out += hash_source(html.substr(gt + 1, close - gt - 1));
    }
    // Resuming after the 9 characters of "</script>" keeps a "<script" inside the script's own
    // text from counting as another element.
    pos = close + 9;
  }
  return out;
}

}  // namespace mirl::server
