// The assistance program as the server runs it: started with the launch
// descriptor on its standard input, known by its ready line, watched until
// it ends, and retired by closing its input.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net.h"

namespace mirl::server {

/// Where the program lives and what it is told.
struct AssistanceLaunchPlan {
  std::string resources;   // the folder holding "assistance/bun" and "assistance/native-assistance.mjs"
  std::string data;        // the folder that holds the program's storage folder "assistance"
  std::string return_url;  // where the sign-in sends the author's browser back ("…/" of the origin)
};

/// One launched program on the server's event loop.
class AssistanceProgram : public std::enable_shared_from_this<AssistanceProgram> {
 public:
  /// Heard once: the port of the ready line, or nothing when the launch failed.
  using Ready = std::function<void(std::optional<std::uint16_t>)>;
  /// Heard once, when a program that was ready has ended by itself.
  using Ended = std::function<void()>;

  /// The longest wait for the ready line.
  static constexpr std::chrono::seconds kReadyTimeout{15};
  /// How long a retired program may take to end before it is killed.
  static constexpr std::chrono::seconds kRetireGrace{2};

  /// Checks the files, prepares the storage folder and the host id, draws a
  /// capability and starts the program; `ready` is heard from the event loop.
  static std::shared_ptr<AssistanceProgram> launch(asio::any_io_executor executor, const AssistanceLaunchPlan& plan,
                                                   Ready ready, Ended ended);

  ~AssistanceProgram();

  bool running() const { return running_; }
  std::uint16_t port() const { return port_; }
  const std::string& capability() const { return capability_; }
  /// "http://127.0.0.1:" + port.
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

  /// Closes the program's input (its signal to stop), then kills it if it
  /// has not ended after the grace time.
  void retire();

 private:
  explicit AssistanceProgram(asio::any_io_executor executor);
  bool start(const AssistanceLaunchPlan& plan);
  void do_read();
  void on_read(error_code ec, std::size_t n);
  void on_ready_timeout(error_code ec);
  void finish_launch(std::optional<std::uint16_t> port);
  void on_ended();
  void reap();

  asio::any_io_executor executor_;
  asio::posix::stream_descriptor output_;
  asio::steady_timer timer_;
  int input_fd_ = -1;
  pid_t pid_ = -1;
  std::string capability_;
  std::uint16_t port_ = 0;
  bool launching_ = true;
  bool running_ = false;
  bool retired_ = false;
  bool output_ended_ = false;
  std::array<char, 4096> buffer_{};
  std::string ready_bytes_;
  Ready ready_;
  Ended ended_;
};

}  // namespace mirl::server
