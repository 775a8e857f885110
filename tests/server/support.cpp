/*
 * Starts the server and Redis as child processes and gives the tests sockets to talk to them.
 * Children are started by spawn, and the object that holds the pid also kills and reaps them. The
 * server chooses its own port and reports it on standard output, whereas Redis is told its port
 * and counts as ready once a PING sent through raw_exchange is answered. A WebSocket client runs
 * its private event loop on the caller's thread, so its pending read advances only inside read,
 * send and the methods built on read. The raw helpers share connect_loopback and wait for answers
 * with poll.
 */
#include "support.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace mirl::server::testing {
namespace fs = std::filesystem;

TempDir::TempDir() {
  // mkdtemp replaces the X characters in place, so it needs a writable string, and tmpl holds the
  // real name afterwards.
  std::string tmpl = (fs::temp_directory_path() / "mirl-server-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is ignored instead of thrown out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& relative, const std::string& content) const {
  fs::path p = fs::path(path_) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << content;
}

namespace {

// Starts argv[0], which must be a path because posix_spawn does not search PATH. A negative
// descriptor leaves that stream shared with the test. The caller has to reap the pid.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, int err_fd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (out_fd >= 0) posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
  if (err_fd >= 0) posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the call; the null pushed after them ends the
  // list.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number instead of setting errno.
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  return pid;
}

// Answers the exit status, or 128 plus the signal number (137 after SIGKILL, which is 9). -1 means
// waitpid failed; -2 means the time ran out and the child is still to be reaped.
int wait_exit(pid_t pid, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) return -2;
    std::this_thread::sleep_for(5ms);
  }
}

int connect_loopback(std::uint16_t port) {
  // SOCK_CLOEXEC keeps the socket out of children started later; a copy there would hold the
  // connection open after the test closes it.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

ServerProcess::ServerProcess(std::vector<std::string> args) {
  char out_path[] = "/tmp/mirl-server-out-XXXXXX";
  char err_path[] = "/tmp/mirl-server-err-XXXXXX";
  int out = mkstemp(out_path);
  int err = mkstemp(err_path);
  log_path_ = err_path;
  // Port 0 lets the system pick a port, so servers running side by side do not collide. The
  // caller's args come after these defaults.
  std::vector<std::string> argv{MIRL_SERVER_BINARY, "--address", "127.0.0.1", "--port", "0"};
  argv.insert(argv.end(), args.begin(), args.end());
  pid_ = spawn(argv, out, err);
  close(err);
  // The first line says where it listens.
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(out_path);
    std::getline(in, line);
    if (line.find("listening on") != std::string::npos && in.good()) break;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has been reaped, so its number may be given to another process; clearing it
      // keeps the destructor from signalling that one.
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(5ms);
  }
  close(out);
  unlink(out_path);
  auto colon = line.rfind(':');
  if (pid_ < 0 || colon == std::string::npos)
    throw std::runtime_error("mirl-server did not start: " + log());
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)));
}

ServerProcess::~ServerProcess() {
  // The guard matters because kill with -1 would signal every process this user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(log_path_.c_str());
}

int ServerProcess::terminate(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = wait_exit(pid_, timeout);
  // The child outlived the time limit and is still unreaped, so it is killed and waited for here;
  // callers see -1.
  if (status == -2) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    status = -1;
  }
  pid_ = -1;
  return status;
}

long ServerProcess::rss_kib() const {
  std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
  std::string key;
  // Takes the first word of a line and drops the rest until the key matches, so "VmRSS: 5120 kB"
  // gives 5120. A process that is gone gives -1.
  while (in >> key) {
    if (key == "VmRSS:") {
      long kib = 0;
      in >> kib;
      return kib;
    }
    std::string rest;
    std::getline(in, rest);
  }
  return -1;
}

std::string ServerProcess::log() const {
  std::ifstream in(log_path_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool have_redis() { return std::string(MIRL_REDIS_SERVER).size() > 0 && access(MIRL_REDIS_SERVER, X_OK) == 0; }

std::uint16_t free_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port in addr is zero, so the system assigns one, and getsockname reads it back.
  bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  close(fd);
  return ntohs(addr.sin_port);
}

RedisProcess::RedisProcess(std::uint16_t port) : port_(port ? port : free_port()) {
  // This folder lends its unique name and goes away when the constructor ends; the sibling ending
  // in "-redis" stays until the destructor.
  TempDir dir;
  dir_ = dir.path() + "-redis";
  fs::create_directories(dir_);
  launch();
}

RedisProcess::~RedisProcess() {
  // Redis has to be gone before the folder it works in is removed.
  kill();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// Overwrites pid_, so no child may be running: restart calls kill first.
void RedisProcess::launch() {
  pid_ = spawn({MIRL_REDIS_SERVER, "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                "--appendonly", "no", "--dir", dir_, "--daemonize", "no", "--loglevel", "warning"},
               -1, -1);
  // Ready once it answers a PING.
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    // A refused connection gives an empty string, which counts as not ready yet and leads to
    // another try.
    if (raw_exchange(port_, "PING\r\n", 200ms).starts_with("+PONG")) return;
    std::this_thread::sleep_for(10ms);
  }
  throw std::runtime_error("redis-server did not start");
}

void RedisProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void RedisProcess::restart() {
  kill();
  launch();
}

// The constructor fills exactly one of plain and secure, and with falls back to secure when plain
// is empty. Members are destroyed in reverse order, so the streams go before the TLS context and
// the event loop they refer to.
struct WsClient::Impl {
  asio::io_context ioc;
  ssl::context tls_ctx{ssl::context::tls_client};
  std::optional<websocket::stream<beast::tcp_stream>> plain;
  std::optional<websocket::stream<beast::ssl_stream<beast::tcp_stream>>> secure;
  beast::flat_buffer buffer;
  // True while an async_read is outstanding; a stream takes one read at a time, so read checks
  // this before starting another.
  bool reading = false;
  std::deque<std::string> received;

  template <class F>
  void with(F&& f) {
    if (plain)
      f(*plain);
    else
      f(*secure);
  }
};

WsClient::WsClient(std::uint16_t port, const std::string& target, bool tls) : impl_(std::make_unique<Impl>()) {
  tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  auto run = [&](auto& ws) {
    // Starts as an error, so a loop that ends without a finished handshake is still reported as a
    // failure.
    error_code result = asio::error::would_block;
    // One limit of 5 seconds covers the connect, the TLS handshake and the upgrade together.
    beast::get_lowest_layer(ws).expires_after(5s);
    beast::get_lowest_layer(ws).async_connect(endpoint, [&](error_code ec) {
      if (ec) {
        result = ec;
        return;
      }
      auto after_tls = [&] {
        ws.async_handshake("127.0.0.1", target, [&](error_code e) { result = e; });
      };
      // Decided at compile time because the plain stream's next layer has no TLS handshake.
      // after_tls is copied into the handler, since the local one is gone when the handshake
      // completes.
      if constexpr (std::is_same_v<std::decay_t<decltype(ws)>, websocket::stream<beast::ssl_stream<beast::tcp_stream>>>)
        ws.next_layer().async_handshake(ssl::stream_base::client, [&, after_tls](error_code e) {
          if (e)
            result = e;
          else
            after_tls();
        });
      else
        after_tls();
    });
    impl_->ioc.run();
    // run leaves the loop stopped; without a restart later calls would return at once.
    impl_->ioc.restart();
    if (result) throw boost::system::system_error(result);
    // Lifts the 5 second limit, which would otherwise cut off a connection that is merely idle.
    beast::get_lowest_layer(ws).expires_never();
    ws.binary(true);
    ws.read_message_max(64 * 1024 * 1024);
  };
  if (tls) {
    // The test certificate is self-signed: these tests check the server's TLS, not the client's trust.
    impl_->tls_ctx.set_verify_mode(ssl::verify_none);
    impl_->secure.emplace(impl_->ioc, impl_->tls_ctx);
    run(*impl_->secure);
  } else {
    impl_->plain.emplace(impl_->ioc);
    run(*impl_->plain);
  }
}

// Defined here because unique_ptr can delete Impl only where the type is complete.
WsClient::~WsClient() = default;

void WsClient::send(const std::string& bytes, bool binary) {
  if (closed_) return;
  impl_->with([&](auto& ws) {
    ws.binary(binary);
    bool done = false;
    ws.async_write(asio::buffer(bytes), [&](error_code, std::size_t) { done = true; });
    // asio::buffer does not copy, so bytes must stay alive until the write is done. The pending
    // read may complete in this loop too; its message then waits in received.
    while (!done && impl_->ioc.run_one()) {
    }
    impl_->ioc.restart();
    ws.binary(true);
  });
}

std::optional<std::string> WsClient::read(std::chrono::milliseconds timeout) {
  // Queued messages come first, even after a close, so those that arrived before it are still
  // handed out.
  if (!impl_->received.empty()) {
    std::string out = std::move(impl_->received.front());
    impl_->received.pop_front();
    return out;
  }
  if (closed_) return std::nullopt;
  impl_->with([&](auto& ws) {
    // The read stays pending across calls, so a time-out loses nothing.
    if (!impl_->reading) {
      impl_->reading = true;
      // This handler may run during a later read or send, so it captures just the client and the
      // stream, no locals of this call.
      ws.async_read(impl_->buffer, [this, &ws](error_code ec, std::size_t) {
        impl_->reading = false;
        if (ec) {
          closed_ = true;
          close_code_ = ws.reason().code;
          return;
        }
        impl_->received.push_back(beast::buffers_to_string(impl_->buffer.data()));
        // The next read appends to the buffer, so leftovers would be joined to the following
        // message.
        impl_->buffer.clear();
      });
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (impl_->reading && std::chrono::steady_clock::now() < deadline) {
      // One handler may be just a step of the read, hence the loop around it.
      impl_->ioc.run_one_until(deadline);
    }
    impl_->ioc.restart();
  });
  if (impl_->received.empty()) return std::nullopt;
  std::string out = std::move(impl_->received.front());
  impl_->received.pop_front();
  return out;
}

bool WsClient::wait_closed(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!closed_ && std::chrono::steady_clock::now() < deadline)
    read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
  return closed_;
}

bool WsClient::read_until(const std::string& expected, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    auto got = read(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
    if (got && *got == expected) return true;
    if (closed_) return false;
  }
  return false;
}

std::string raw_exchange(std::uint16_t port, const std::string& request, std::chrono::milliseconds timeout) {
  int fd = connect_loopback(port);
  if (fd < 0) return {};
  size_t sent = 0;
  while (sent < request.size()) {
    // A send may take part of the request, so the loop goes on from sent. MSG_NOSIGNAL turns a
    // closed peer into an error instead of a SIGPIPE that would end the test program.
    ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  std::string out;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  char buf[65536];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A negative time would make poll wait without limit.
    if (left <= 0ms) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    // Redis answers a PING with one line and keeps the connection.
    if (request == "PING\r\n" && out.find("\r\n") != std::string::npos) break;
  }
  close(fd);
  return out;
}

int status_of(const std::string& response) {
  // In "HTTP/1.1 101" the code sits at offset 9, so 12 characters are the least that hold one.
  if (response.size() < 12 || response.compare(0, 5, "HTTP/") != 0) return 0;
  return std::atoi(response.substr(9, 3).c_str());
}

namespace {

// Reads up to the end of an answer's head. The relay sends nothing after its
// 101 until a frame comes, so reading past the head takes no frame bytes.
bool read_head(int fd, std::string& got) {
  char buf[2048];
  while (got.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // The 5 seconds apply to each wait, not to the whole head.
    if (poll(&p, 1, 5000) <= 0) return false;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    got.append(buf, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

int handshake_status(std::uint16_t port, const std::string& request) {
  int fd = connect_loopback(port);
  if (fd < 0) return 0;
  std::string got;
  bool ok = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
            read_head(fd, got);
  close(fd);
  return ok ? status_of(got) : 0;
}

// Sends the request and returns without waiting for the answer. extra_headers must end with its
// own line break, because the blank line that ends the head follows directly. The caller owns the
// descriptor.
int start_relay_upgrade(std::uint16_t port, const std::string& room_name, const std::string& extra_headers) {
  int fd = connect_loopback(port);
  if (fd < 0) return -1;
  std::string req = "GET /relay/" + room_name +
                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
                    extra_headers + "\r\n";
  if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Leaves fd open whatever the result; closing it is up to the caller.
bool finish_relay_upgrade(int fd) {
  std::string got;
  return read_head(fd, got) && status_of(got) == 101;
}

int open_idle_relay(std::uint16_t port, const std::string& room_name, const std::string& extra_headers) {
  int fd = start_relay_upgrade(port, room_name, extra_headers);
  if (fd < 0) return -1;
  if (!finish_relay_upgrade(fd)) {
    close(fd);
    return -1;
  }
  return fd;
}

int send_raw(std::uint16_t port, const std::string& bytes) {
  int fd = connect_loopback(port);
  if (fd >= 0) ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

std::string room(int n) {
  // Pads to 43 characters, the length the relay asks for: room(7) is "room7_" and 37 times x.
  std::string s = "room" + std::to_string(n) + "_";
  while (s.size() < 43) s += 'x';
  return s.substr(0, 43);
}

void make_test_certificate(const std::string& dir) {
  std::string cmd = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1"
                    " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
                    dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl could not make a test certificate");
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the clock, so it runs at least once even with a zero timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

long metric(std::uint16_t port, const std::string& name) {
  std::string res = raw_exchange(port, "GET /metrics HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  // The newline and the space pin down the whole name, so a longer name with the same start does
  // not match. Connection: close in the request lets raw_exchange end without using up its time.
  std::string key = "\n" + name + " ";
  auto at = res.find(key);
  if (at == std::string::npos) return -1;
  return std::atol(res.c_str() + at + key.size());
}

}  // namespace mirl::server::testing
