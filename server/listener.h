// Accepts TCP connections and gives each to an HTTP session, plain or TLS.
#pragma once

#include <memory>

#include "server_state.h"

namespace mirl::server {

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  /// Binds and listens; throws with the reason when the address is taken or refused.
  Listener(asio::io_context& ioc, tcp::endpoint endpoint, std::shared_ptr<ServerState> state);

  tcp::endpoint local_endpoint() const { return acceptor_.local_endpoint(); }
  void run() { do_accept(); }
  void stop();

 private:
  void do_accept();
  void on_accept(error_code ec, tcp::socket socket);

  asio::io_context& ioc_;
  tcp::acceptor acceptor_;
  asio::steady_timer backoff_;
  std::shared_ptr<ServerState> state_;
  bool stopped_ = false;
  bool warned_descriptors_ = false;
};

}  // namespace mirl::server
