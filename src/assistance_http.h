// Loopback HTTP to the assistance program, on the main context: one client
// per launched program, and one exchange per relayed call.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <libsoup/soup.h>

#include "base/gobject.h"
#include "base/outcome.h"

namespace mirl::assistance {

/// Time bounds of one exchange.
struct HttpBounds {
  int connect_ms = 3000;    // until the request is on its way
  int request_ms = 600000;  // the whole exchange
};

/// A client for one program on loopback: no proxy, no redirects, no content
/// decoding, enough connections for every call in flight and a cancellation.
GRef<SoupSession> make_loopback_client();

/// One request.
struct HttpRequest {
  const char* method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;  // sent as application/json
  // Read the body of a successful answer up to this many bytes; 0 reads none.
  std::size_t answer_limit = 0;
};

/// What came back. A body is only read for a status from 200 to 299 with a
/// JSON content type.
struct HttpAnswer {
  int status = 0;
  std::string content_type;
  std::string body;
};

/// Sends `request` and calls `done` once on the main context. Fails with
/// the unavailable code when the program cannot be reached, is too slow or
/// `cancellable` fires, and with the invalid code when a successful answer
/// has another content type or a longer body than allowed.
void send_http(SoupSession* client, HttpRequest request, const HttpBounds& bounds, GCancellable* cancellable,
               std::function<void(Outcome<HttpAnswer>)> done);

}  // namespace mirl::assistance
