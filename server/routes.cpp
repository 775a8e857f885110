/*
 * Routes by exact path or whole leading segment, with everything unmatched treated as a file. The
 * query must be cut off with path_of first, or "/healthz?x" would become a file.
 */
#include "routes.h"

#include "room_name.h"

namespace mirl::server {

std::string_view path_of(std::string_view target) {
  auto cut = target.find_first_of("?#");
  return cut == std::string_view::npos ? target : target.substr(0, cut);
}

Route route_of(std::string_view path) {
  if (path == "/healthz") return Route::health;
  if (path == "/metrics") return Route::metrics;
  if (is_relay_target(path)) return Route::relay;
  if (path == "/assistance" || path.starts_with("/assistance/")) return Route::assistance;
  return Route::file;
}

}  // namespace mirl::server
