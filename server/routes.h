// Which part of the server answers a request path.
#pragma once

#include <string_view>

namespace mirl::server {

enum class Route {
  health,      // /healthz
  metrics,     // /metrics
  relay,       // /relay and below: WebSocket only
  assistance,  // /assistance/…: reserved for the assistance proxy
  file,        // everything else: the browser edition's files
};

/// The path part of a request target (before "?" or "#").
std::string_view path_of(std::string_view target);

/// The route of a request path.
Route route_of(std::string_view path);

}  // namespace mirl::server
