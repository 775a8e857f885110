// What every connection of a node shares, and the base every connection derives from.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "address_limits.h"
#include "client_address.h"
#include "metrics.h"
#include "net.h"
#include "options.h"
#include "rooms.h"
#include "static_files.h"

namespace mirl::server {

class AssistanceProxy;
class Connection;
class RedisBridge;

/// Shared by the listener and every connection; kept alive by them, so a
/// connection that ends after the server object never reaches freed state.
struct ServerState {
  ServerState(asio::io_context& ioc, Options opts)
      : executor(ioc.get_executor()),
        options(std::move(opts)),
        limits(options.max_connections_per_address, options.connects_per_minute) {}

  asio::any_io_executor executor;
  Options options;
  Metrics metrics;
  Rooms rooms{metrics};
  AddressLimits limits;
  std::optional<WebRoot> web;
  std::shared_ptr<ssl::context> tls;
  std::vector<ClientAddress> trusted_proxies;
  std::shared_ptr<RedisBridge> redis;  // null when the node stands alone
  std::shared_ptr<AssistanceProxy> assistance;  // null unless assistance is offered
  std::unordered_set<Connection*> connections;
  bool draining = false;
  /// Called (posted) when draining and the last connection has ended.
  std::function<void()> on_drained;

  bool is_trusted_proxy(const ClientAddress& a) const {
    for (const auto& p : trusted_proxies)
      if (p == a) return true;
    return false;
  }
};

/// Every open TCP connection, so that draining and the stall sweep reach it.
class Connection {
 public:
  explicit Connection(std::shared_ptr<ServerState> state) : state_(std::move(state)) {
    state_->connections.insert(this);
    state_->metrics.connections = state_->connections.size();
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  virtual ~Connection() { forget(); }

  /// Begin a clean close: the server is draining.
  virtual void shutdown() = 0;
  /// Drop the connection if its writes have stopped moving.
  virtual void check_stall(std::chrono::steady_clock::time_point) {}

 protected:
  /// Leaves the registry early, when the socket moved to another connection object.
  void forget() {
    if (!registered_) return;
    registered_ = false;
    state_->connections.erase(this);
    state_->metrics.connections = state_->connections.size();
    if (state_->draining && state_->connections.empty() && state_->on_drained)
      asio::post(state_->executor, state_->on_drained);
  }

  std::shared_ptr<ServerState> state_;

 private:
  bool registered_ = true;
};

}  // namespace mirl::server
