// Command-line flags and the optional configuration file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "redis_url.h"

namespace mirl::server {

/// Everything an operator can set. A value of 0 in a rate means "no limit".
struct Options {
  std::string address = "127.0.0.1";
  std::uint16_t port = 8080;
  std::string web_root;  // empty: no files, only the relay
  std::string tls_cert;
  std::string tls_key;
  std::optional<RedisUrl> redis;
  std::size_t max_connections = 10000;
  std::size_t max_connections_per_address = 64;
  std::size_t max_room_connections = 100;
  unsigned connects_per_minute = 300;
  unsigned frames_per_second = 60;
  std::size_t bytes_per_second = 512 * 1024;
  std::chrono::seconds idle_timeout{60};
  std::chrono::seconds drain_timeout{10};
  std::vector<std::string> trusted_proxies;
  std::string assistance;         // resource folder holding "assistance/"; empty: no assistance route
  std::string assistance_data;    // folder of the program's storage folder
  std::string assistance_origin;  // the page's origin; empty: the server's own address
};

/// Parsing ended without options to run with: help, version or an error.
struct OptionsExit {
  int status = 0;  // 0 for --help and --version, 2 for a usage error
  std::string text;
};

/// The text of --help.
std::string usage_text();

/// Applies a configuration file's text on top of `options`. Lines are
/// "name = value" with the flag's name without "--"; "#" starts a comment.
/// Returns an error naming the line, or nothing.
std::optional<std::string> apply_config_text(std::string_view text, Options& options);

/// Reads the command line; a --config file is applied first, so flags win.
std::variant<Options, OptionsExit> parse_options(int argc, const char* const* argv);

/// Applies one named setting (for the file and the command line alike).
std::optional<std::string> apply_option(std::string_view name, std::string_view value, Options& options);

}  // namespace mirl::server
