/*
 * Checks a WebSocket upgrade request and builds the answer to it. check_upgrade comes first; only
 * when it leaves `refusal` at unknown is there an accept value to pass to switching_protocols.
 */
#include "ws_handshake.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace mirl::server {
namespace {

bool base64_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// 16 bytes in base64: 22 characters and "==".
bool valid_key(std::string_view key) {
  // The length is tested first, so substr(22) stays within the key.
  if (key.size() != 24 || key.substr(22) != "==") return false;
  for (std::size_t i = 0; i < 22; ++i)
    if (!base64_char(key[i])) return false;
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// The 20 digest bytes become 28 characters. The buffer has 29, as EVP_EncodeBlock also writes a
// terminating zero, which its result `n` does not count.
std::string accept_key(std::string_view key) {
  static constexpr std::string_view kGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  std::string input(key);
  input.append(kGuid);
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
  unsigned char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

UpgradeCheck check_upgrade(const http::request<http::empty_body>& req) {
  UpgradeCheck out;
  if (!websocket::is_upgrade(req)) {
    out.refusal = http::status::bad_request;
    return out;
  }
  // Tested before the key, so a client of another version learns that from the 426 even if its key
  // is unusable too. A missing header reads as empty and is refused here.
  if (trim(req[http::field::sec_websocket_version]) != "13") {
    out.refusal = http::status::upgrade_required;
    return out;
  }
  // A view into the request's own header, so no copy is made until accept_key builds its input.
  std::string_view key = trim(req[http::field::sec_websocket_key]);
  if (!valid_key(key)) {
    out.refusal = http::status::bad_request;
    return out;
  }
  out.accept = accept_key(key);
  return out;
}

http::response<http::empty_body> switching_protocols(const http::request<http::empty_body>& req,
                                                     const std::string& accept) {
  http::response<http::empty_body> res{http::status::switching_protocols, req.version()};
  res.set(http::field::upgrade, "websocket");
  res.set(http::field::connection, "Upgrade");
  res.set(http::field::sec_websocket_accept, accept);
  return res;
}

}  // namespace mirl::server
