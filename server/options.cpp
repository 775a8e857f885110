/*
 * Builds the server's Options from defaults, an optional configuration file and the command line,
 * in rising order of precedence. File lines and flags both end in apply_option, so a setting has
 * the same name, range and error text in either place. Helpers report failure as a message and
 * success as nullopt, and each caller adds its own context in front. parse_options turns the final
 * message into an OptionsExit with status 2, while help and version leave with status 0.
 */
#include "options.h"

#include "origin.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

namespace mirl::server {
namespace {

// The config file holds at most a screenful of settings; anything larger is a mistake.
constexpr std::size_t kMaxConfigBytes = 65536;

constexpr std::string_view kVersion = "mirl-server 0.1.0";

// Accepts plain decimal digits only: a sign, a space or an empty string gives nullopt. max must be
// at least 9, or max - d could wrap around.
std::optional<unsigned long long> parse_number(std::string_view s, unsigned long long max) {
  if (s.empty() || s.size() > 20) return std::nullopt;
  unsigned long long n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    unsigned d = static_cast<unsigned>(c - '0');
    // Tests before multiplying, so n can neither pass max nor overflow. With max 65535 and n 6553,
    // a digit 5 is accepted because 65530 / 10 is 6553, while a 6 is refused because 65529 / 10 is
    // 6552.
    if (n > (max - d) / 10) return std::nullopt;
    n = n * 10 + d;
  }
  return n;
}

bool is_ip_address(const std::string& s) {
  // Sixteen bytes hold the larger of the two results, an IPv6 address. The bytes are dropped, as
  // only the success of the conversion matters.
  unsigned char buf[16];
  return inet_pton(AF_INET, s.c_str(), buf) == 1 || inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Returns nullopt when the whole file is in out, otherwise the error text. From the open onwards,
// every way out closes fd.
std::optional<std::string> read_config_file(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "cannot open the configuration file " + path + ": " + std::strerror(errno);
  struct stat st {};
  // Asks the open descriptor rather than the path, so the check is about the very file that is
  // read below.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return "the configuration file " + path + " is not a regular file";
  }
  if (static_cast<std::size_t>(st.st_size) > kMaxConfigBytes) {
    ::close(fd);
    return "the configuration file " + path + " is larger than 64 KiB";
  }
  out.clear();
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal interrupted the read before any data arrived, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return "cannot read the configuration file " + path + ": " + std::strerror(errno);
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // The size from fstat is only a first check; the file may grow while it is being read, so the
    // limit is applied again to the bytes received.
    if (out.size() > kMaxConfigBytes) {
      ::close(fd);
      return "the configuration file " + path + " is larger than 64 KiB";
    }
  }
  ::close(fd);
  return std::nullopt;
}

}  // namespace

// The defaults and limits quoted in this text are typed by hand. A change to a default in Options
// or to a range in apply_option needs the same change here.
std::string usage_text() {
  return R"(Usage: mirl-server [options]

Serves the browser edition of Mirl and relays sealed sync frames between the
devices of each room at /relay/<room>.

  --address ADDR               address to listen on (default 127.0.0.1)
  --port N                     port to listen on, 0 for any free port (default 8080)
  --web DIR                    folder of the built browser edition to serve
  --tls-cert FILE              certificate chain (PEM); with --tls-key, serve HTTPS
  --tls-key FILE               private key (PEM)
  --redis URL                  redis://[user:password@]host[:port]: join the other
                               nodes of this deployment through Redis pub/sub
  --max-connections N          connections in all (default 10000)
  --max-connections-per-address N
                               connections from one address (default 64)
  --max-room-connections N     connections of one room on this node (default 100)
  --connects-per-minute N      relay connections one address may open (default 300)
  --frames-per-second N        frames one connection may send, 10 s of burst (default 60)
  --bytes-per-second N         bytes one connection may send, 10 s of burst (default 524288)
  --idle-timeout SECONDS       drop a connection that stays silent, pings included (default 60)
  --drain-timeout SECONDS      on SIGTERM, time given to close connections cleanly (default 10)
  --trusted-proxy ADDR         a reverse proxy whose X-Forwarded-For is believed (repeatable)
  --assistance DIR             offer writing assistance at /assistance/: DIR holds the
                               assistance program ("assistance/bun" and
                               "assistance/native-assistance.mjs"), launched on first use.
                               Whoever reaches the page may use the account signed in there.
  --assistance-data DIR        folder for the program's storage (needed with --assistance)
  --assistance-origin ORIGIN   the page's origin as browsers see it, for example
                               https://writer.example.org (default: this server's address);
                               assistance requests naming another host are refused
  --config FILE                read settings from FILE first: "name = value" lines
  --help                       show this text
  --version                    show the version

Limits set to 0 are off. The per-address limits count IPv6 addresses by their /64.
)";
}

// Sets one option by its name without the leading dashes. A value is checked before it is stored,
// so a refused one leaves o as it was. A repeated call overwrites the earlier value, except for
// trusted-proxy, which appends.
std::optional<std::string> apply_option(std::string_view name, std::string_view value, Options& o) {
  // Too large, too small and not a number all come back as nullopt, so one message per option can
  // cover the three cases.
  auto number = [&](unsigned long long max, unsigned long long min = 0) -> std::optional<unsigned long long> {
    auto n = parse_number(value, max);
    if (!n || *n < min) return std::nullopt;
    return n;
  };
  // Puts the option's name in front, for example "--port needs a port from 0 to 65535". The dashes
  // appear for a file line too.
  auto bad = [&](std::string_view what) { return "--" + std::string(name) + " " + std::string(what); };
  if (name == "address") {
    if (!is_ip_address(std::string(value))) return bad("needs an IP address");
    o.address = std::string(value);
  } else if (name == "port") {
    auto n = number(65535);
    if (!n) return bad("needs a port from 0 to 65535");
    // The cast loses nothing, because number() has already capped the value at 65535.
    o.port = static_cast<std::uint16_t>(*n);
  } else if (name == "web") {
    if (value.empty()) return bad("needs a folder");
    o.web_root = std::string(value);
  } else if (name == "tls-cert") {
    if (value.empty()) return bad("needs a file");
    o.tls_cert = std::string(value);
  } else if (name == "tls-key") {
    if (value.empty()) return bad("needs a file");
    o.tls_key = std::string(value);
  } else if (name == "redis") {
    auto parsed = parse_redis_url(value);
    if (auto* error = std::get_if<std::string>(&parsed)) return "--redis: " + *error;
    o.redis = std::get<RedisUrl>(parsed);
  } else if (name == "max-connections") {
    // Zero is not allowed here, unlike for the other connection limits: the listener refuses once
    // the count is at or above this value, so 0 would refuse every connection.
    auto n = number(1000000, 1);
    if (!n) return bad("needs a number from 1 to 1000000");
    o.max_connections = *n;
  } else if (name == "max-connections-per-address") {
    auto n = number(1000000);
    if (!n) return bad("needs a number from 0 to 1000000");
    o.max_connections_per_address = *n;
  } else if (name == "max-room-connections") {
    auto n = number(1000000);
    if (!n) return bad("needs a number from 0 to 1000000");
    o.max_room_connections = *n;
  } else if (name == "connects-per-minute") {
    auto n = number(1000000);
    if (!n) return bad("needs a number from 0 to 1000000");
    o.connects_per_minute = static_cast<unsigned>(*n);
  } else if (name == "frames-per-second") {
    auto n = number(1000000);
    if (!n) return bad("needs a number from 0 to 1000000");
    o.frames_per_second = static_cast<unsigned>(*n);
  } else if (name == "bytes-per-second") {
    auto n = number(1ull << 40);
    if (!n) return bad("needs a number of bytes");
    o.bytes_per_second = *n;
  } else if (name == "idle-timeout") {
    auto n = number(86400, 5);
    if (!n) return bad("needs a number of seconds from 5 to 86400");
    o.idle_timeout = std::chrono::seconds(*n);
  } else if (name == "drain-timeout") {
    auto n = number(3600);
    if (!n) return bad("needs a number of seconds from 0 to 3600");
    o.drain_timeout = std::chrono::seconds(*n);
  } else if (name == "assistance") {
    if (value.empty()) return bad("needs a folder");
    o.assistance = std::string(value);
  } else if (name == "assistance-data") {
    if (value.empty() || value.front() != '/') return bad("needs an absolute folder");
    o.assistance_data = std::string(value);
  } else if (name == "assistance-origin") {
    // The parsed authority serves only as a check; the option keeps the origin as it was written.
    if (!origin_authority(value)) return bad("needs an origin such as https://writer.example.org");
    o.assistance_origin = std::string(value);
  } else if (name == "trusted-proxy") {
    if (!is_ip_address(std::string(value))) return bad("needs an IP address");
    o.trusted_proxies.emplace_back(value);
  } else {
    return "unknown setting --" + std::string(name);
  }
  return std::nullopt;
}

// Applies the lines in order and stops at the first error, so options may already hold the
// settings of earlier lines. The caller must then discard it, as parse_options does.
std::optional<std::string> apply_config_text(std::string_view text, Options& options) {
  std::set<std::string, std::less<>> seen;
  size_t line_no = 0;
  while (!text.empty()) {
    // Blank and comment lines are counted as well, so the number in a message matches what an
    // editor shows.
    ++line_no;
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    auto where = [&] { return "configuration line " + std::to_string(line_no) + ": "; };
    // A NUL would cut a value short wherever it is read as a C string, as is_ip_address does, so
    // that the text checked would differ from the text stored.
    if (line.find('\0') != std::string_view::npos) return where() + "holds a NUL byte";
    line = trim(line);
    // A # starts a comment only at the beginning of a line. In "port = 80 # web" the value is "80
    // # web", which is refused as a port.
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first equals sign, so a value may contain more of them.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return where() + "expected name = value";
    std::string_view name = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (name == "config") return where() + "a configuration file cannot name another";
    // The name is recorded before it is known to be valid, which does no harm since an unknown
    // name ends the parse on the next step. Only trusted-proxy may repeat, because its values form
    // a list.
    if (name != "trusted-proxy" && !seen.emplace(name).second)
      return where() + std::string(name) + " is set twice";
    if (auto error = apply_option(name, value, options)) return where() + *error;
  }
  return std::nullopt;
}

// Works in two passes: flags are first collected, then the file is applied, then the flags. A flag
// therefore overrides the file even when it stands before --config on the command line.
std::variant<Options, OptionsExit> parse_options(int argc, const char* const* argv) {
  struct Flag {
    std::string name, value;
  };
  std::vector<Flag> flags;
  std::string config;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Help and version answer at once, without looking at later arguments or opening the file; an
    // error in an earlier argument is still reported first.
    if (arg == "--help" || arg == "-h") return OptionsExit{0, usage_text()};
    if (arg == "--version") return OptionsExit{0, std::string(kVersion) + "\n"};
    if (arg.substr(0, 2) != "--" || arg.size() == 2)
      return OptionsExit{2, "mirl-server: unexpected argument " + std::string(arg) + " (see --help)\n"};
    arg.remove_prefix(2);
    Flag flag;
    // Both "--port=80" and "--port 80" are accepted. In the second form the next argument is taken
    // as the value whatever it looks like, and ++i keeps it from being read as a flag.
    if (auto eq = arg.find('='); eq != std::string_view::npos) {
      flag.name = std::string(arg.substr(0, eq));
      flag.value = std::string(arg.substr(eq + 1));
    } else {
      flag.name = std::string(arg);
      if (i + 1 >= argc) return OptionsExit{2, "mirl-server: --" + flag.name + " needs a value\n"};
      flag.value = argv[++i];
    }
    if (flag.name == "config") {
      if (!config.empty()) return OptionsExit{2, "mirl-server: --config is given twice\n"};
      // An empty name is refused so that an empty config can mean that no file was given, both in
      // the duplicate check above and after the loop.
      if (flag.value.empty()) return OptionsExit{2, "mirl-server: --config needs a file\n"};
      config = flag.value;
      continue;
    }
    flags.push_back(std::move(flag));
  }
  Options options;
  if (!config.empty()) {
    std::string text;
    if (auto error = read_config_file(config, text)) return OptionsExit{2, "mirl-server: " + *error + "\n"};
    if (auto error = apply_config_text(text, options))
      return OptionsExit{2, "mirl-server: " + config + ": " + *error + "\n"};
  }
  bool proxies_from_flags = false;
  for (const Flag& flag : flags) {
    // Proxies given on the command line replace the file's list rather than add to it.
    if (flag.name == "trusted-proxy" && !proxies_from_flags) {
      // Cleared only at the first such flag, so that several on the command line add up among
      // themselves.
      options.trusted_proxies.clear();
      proxies_from_flags = true;
    }
    if (auto error = apply_option(flag.name, flag.value, options))
      return OptionsExit{2, "mirl-server: " + *error + "\n"};
  }
  // Checked only after both sources are merged, so the certificate may come from the file and the
  // key from a flag.
  if (options.tls_cert.empty() != options.tls_key.empty())
    return OptionsExit{2, "mirl-server: --tls-cert and --tls-key go together\n"};
  return options;
}

}  // namespace mirl::server
