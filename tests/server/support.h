// Helpers for the server tests: the real binary as a child process, Redis,
// WebSocket clients with time-outs, raw HTTP exchanges.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net.h"

namespace mirl::server::testing {

using namespace std::chrono_literals;

/// A fresh folder under the temporary directory, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  /// Writes `content` at `relative` (folders created).
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::string path_;
};

/// mirl-server started with `args` on 127.0.0.1 and a free port.
class ServerProcess {
 public:
  explicit ServerProcess(std::vector<std::string> args);
  ~ServerProcess();
  std::uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  /// Sends SIGTERM and waits; answers the exit status (or -1 after `timeout`, then kills).
  int terminate(std::chrono::milliseconds timeout = 15s);
  /// Resident memory in KiB.
  long rss_kib() const;
  /// Everything written on standard error so far.
  std::string log() const;

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string log_path_;
};

/// A redis-server of its own on loopback, with no persistence.
class RedisProcess {
 public:
  explicit RedisProcess(std::uint16_t port = 0);
  ~RedisProcess();
  std::uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  void kill();
  /// Starts again on the same port.
  void restart();

 private:
  void launch();
  pid_t pid_ = -1;
  std::uint16_t port_;
  std::string dir_;
};

/// True when redis-server is installed.
bool have_redis();

/// A free TCP port on 127.0.0.1 at the time of asking.
std::uint16_t free_port();

/// A WebSocket client on its own event loop; every wait has a time-out.
class WsClient {
 public:
  /// Connects and upgrades; throws when it cannot.
  WsClient(std::uint16_t port, const std::string& target, bool tls = false);
  ~WsClient();
  void send(const std::string& bytes, bool binary = true);
  /// The next message, or nothing after `timeout` or once closed.
  std::optional<std::string> read(std::chrono::milliseconds timeout = 5s);
  /// Reads until a message equal to `expected` comes, skipping others; false at the time-out or a close.
  bool read_until(const std::string& expected, std::chrono::milliseconds timeout = 10s);
  /// True once the server closed the connection; `close_code` then says how.
  bool closed() const { return closed_; }
  int close_code() const { return close_code_; }
  /// Reads until the connection closes or `timeout`; true when it closed.
  bool wait_closed(std::chrono::milliseconds timeout = 5s);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool closed_ = false;
  int close_code_ = 0;
};

/// Sends raw bytes and reads the answer until the server closes or `timeout`.
std::string raw_exchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds timeout = 5s);

/// Sends an upgrade (or any) request and reads only the answer's head; the
/// connection is closed right after. Answers the status, or 0.
int handshake_status(std::uint16_t port, const std::string& request);

/// The status code of an HTTP answer's first line, or 0.
int status_of(const std::string& response);

/// A blocking TCP connection that completed a relay upgrade and then does
/// nothing at all: it never reads, never answers a ping.
int open_idle_relay(std::uint16_t port, const std::string& room, const std::string& extra_headers = "");

/// The two halves of open_idle_relay, so that many upgrades can be in flight at once.
int start_relay_upgrade(std::uint16_t port, const std::string& room, const std::string& extra_headers = "");
bool finish_relay_upgrade(int fd);

/// Connects and sends `bytes`; answers the open descriptor (or -1).
int send_raw(std::uint16_t port, const std::string& bytes);

/// A room name made from `n`.
std::string room(int n);

/// A self-signed certificate and key for 127.0.0.1 in `dir` (cert.pem, key.pem).
void make_test_certificate(const std::string& dir);

/// Polls `done` every 10 ms until true or `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s);

/// A metric's value from /metrics of the server on `port`, or -1.
long metric(std::uint16_t port, const std::string& name);

}  // namespace mirl::server::testing
