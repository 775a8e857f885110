// The server's parsers of text from outside: request targets, the config
// file, the --redis address, forwarded client addresses, encodings, tags and
// the pages' inline scripts, the assistance origin. The first byte picks the parser.
// fuzz-sources: server/room_name.cpp server/routes.cpp server/options.cpp server/redis_url.cpp server/client_address.cpp server/negotiation.cpp server/inline_scripts.cpp server/origin.cpp
// fuzz-packages: libcrypto
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "client_address.h"
#include "inline_scripts.h"
#include "negotiation.h"
#include "options.h"
#include "origin.h"
#include "redis_url.h"
#include "room_name.h"
#include "routes.h"

using namespace mirl::server;

#define CHECK(x) \
  if (!(x)) std::abort()

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0: {
      auto room = relay_room_of(text);
      if (room) {
        CHECK(room->size() == kRoomNameLength && is_room_name(*room));
        CHECK(route_of(path_of(text)) == Route::relay);
      }
      if (route_of(path_of(text)) == Route::relay) CHECK(is_relay_target(path_of(text)));
      break;
    }
    case 1: {
      Options options;
      if (!apply_config_text(text, options)) {
        CHECK(options.max_connections >= 1);
        CHECK(options.idle_timeout.count() >= 5);
      }
      break;
    }
    case 2: {
      auto parsed = parse_redis_url(text);
      if (auto* url = std::get_if<RedisUrl>(&parsed)) {
        CHECK(!url->host.empty() && url->port != 0);
        CHECK(!describe(*url).empty());
      }
      break;
    }
    case 3: {
      if (auto a = parse_client_address(text)) CHECK(limit_key(*a).size() == (a->v6 ? 10u : 6u));
      forwarded_client(text);
      break;
    }
    case 4:
      accepts_brotli(text);
      etag_matches(text, "\"0123\"");
      break;
    case 5: {
      std::string hashes = inline_script_hashes(text);
      CHECK(hashes.empty() || hashes.front() == '\'');
      break;
    }
    case 6: {
      Options options;
      auto eq = text.find('=');
      if (eq != std::string_view::npos) apply_option(text.substr(0, eq), text.substr(eq + 1), options);
      break;
    }
    case 7: {
      // An accepted origin names a host a Host header can match: no path, user part or fragment.
      if (auto authority = origin_authority(text)) {
        CHECK(!authority->empty() && text.ends_with(*authority));
        CHECK(authority->find_first_of("/@?#") == std::string::npos);
      }
      break;
    }
  }
  return 0;
}
