// The --redis address: redis://[user[:password]@]host[:port][/db]
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace mirl::server {

/// Where the nodes of one deployment meet.
struct RedisUrl {
  std::string host;  // name, IPv4, or IPv6 without brackets
  std::uint16_t port = 6379;
  std::string user;      // empty: AUTH with the password alone
  std::string password;  // empty: no AUTH
};

/// Parses a redis:// URL; the error text says what is wrong. The database
/// number is accepted and ignored: pub/sub channels span every database.
std::variant<RedisUrl, std::string> parse_redis_url(std::string_view text);

/// The address for logs: never the password.
std::string describe(const RedisUrl& url);

}  // namespace mirl::server
