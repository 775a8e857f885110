// The opening handshake of a relay connection, answered without a WebSocket library.
#pragma once

#include <string>
#include <string_view>

#include "net.h"

namespace mirl::server {

/// Either the status to refuse an upgrade request with, or the value of
/// Sec-WebSocket-Accept to answer it with.
struct UpgradeCheck {
  http::status refusal = http::status::unknown;  // unknown: accepted
  std::string accept;
};

/// Checks what a client must send to open a WebSocket (version 13, a key of
/// 16 bytes in base64); a wrong version is refused with 426.
UpgradeCheck check_upgrade(const http::request<http::empty_body>& req);

/// base64(SHA-1(key + the protocol's GUID)).
std::string accept_key(std::string_view key);

/// The 101 answer, with no subprotocol and no extension.
http::response<http::empty_body> switching_protocols(const http::request<http::empty_body>& req,
                                                     const std::string& accept);

}  // namespace mirl::server
