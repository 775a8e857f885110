// One HTTP request from the server to its assistance program on loopback,
// with the headers the program checks, and its bounded answer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net.h"

namespace mirl::server {

/// What to send to the program.
struct ProgramRequest {
  std::uint16_t port = 0;
  std::string capability;
  std::string request_id;
  bool post = false;
  std::string path;
  std::string csrf;  // POST only
  std::string body;  // POST only
  std::size_t answer_limit = 0;
};

/// The program's answer: its status, content type and body; or why there is none.
struct ProgramAnswer {
  enum class Outcome { answered, unreachable, timed_out, too_large, cancelled };
  Outcome outcome = Outcome::unreachable;
  unsigned status = 0;
  std::string content_type;
  std::string body;
};

/// One exchange with the program; `done` is heard once, on the event loop.
class ProgramExchange : public std::enable_shared_from_this<ProgramExchange> {
 public:
  using Done = std::function<void(ProgramAnswer)>;

  /// Connecting gives up after this, as the desktop host's client does.
  static constexpr std::chrono::seconds kConnectTimeout{3};
  /// The whole exchange gives up after this: a model call may take minutes.
  static constexpr std::chrono::seconds kRequestTimeout{600};

  static std::shared_ptr<ProgramExchange> start(asio::any_io_executor executor, ProgramRequest request, Done done);

  /// Aborts the exchange; `done` hears `cancelled` unless it was already heard.
  void cancel();

 private:
  ProgramExchange(asio::any_io_executor executor, ProgramRequest request, Done done);
  void do_connect();
  void on_connect(error_code ec);
  void on_write(error_code ec, std::size_t);
  void on_read(error_code ec, std::size_t);
  void finish(ProgramAnswer answer);

  beast::tcp_stream stream_;
  ProgramRequest request_;
  http::request<http::string_body> message_;
  beast::flat_buffer buffer_;
  std::optional<http::response_parser<http::string_body>> parser_;
  Done done_;
  bool cancelled_ = false;
};

}  // namespace mirl::server
