// One relay node: the listener, the rooms, Redis, the sweep and the drain.
#pragma once

#include <memory>
#include <string>

#include "net.h"
#include "options.h"

namespace mirl::server {

struct ServerState;
class Listener;
struct Metrics;

/// Everything of one node on one event loop. Build it, start it, run the loop.
class Server {
 public:
  /// Loads the web folder and the TLS files and binds the address; throws a
  /// std::runtime_error whose text is meant for the operator.
  Server(asio::io_context& ioc, Options options);
  ~Server();

  /// The bound address (its port is the chosen one when --port was 0).
  tcp::endpoint endpoint() const;
  /// The address to open: http:// or https://, host and port.
  std::string url() const;

  /// Starts accepting, Redis and the sweep; with `handle_signals`, SIGTERM
  /// and SIGINT drain (a second one stops at once).
  void start(bool handle_signals);

  /// Stops accepting and closes every connection cleanly; the event loop
  /// stops once they are gone or the drain time-out has passed.
  void drain();

  const Metrics& metrics() const;

 private:
  void sweep();
  void finish();

  asio::io_context& ioc_;
  std::shared_ptr<ServerState> state_;
  std::shared_ptr<Listener> listener_;
  asio::steady_timer sweep_timer_;
  asio::steady_timer drain_timer_;
  asio::signal_set signals_;
  bool finished_ = false;
};

/// Raises the soft limit of open files to the hard one; answers the limit now in force.
std::size_t raise_descriptor_limit();

}  // namespace mirl::server
