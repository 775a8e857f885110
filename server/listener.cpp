/*
 * Opens the listening socket and keeps one accept pending at a time: do_accept arms it, and
 * on_accept either refuses the connection or starts a session, then arms the next. When
 * descriptors or memory run out, a timer arms it instead. The handlers hold a shared pointer to
 * the Listener, so it must be owned by one before run() is called. stop() ends the cycle through
 * stopped_, which both methods check first.
 */
#include "listener.h"

#include <stdexcept>

#include "http_session.h"
#include "log.h"

namespace mirl::server {
namespace {

ClientAddress client_of(const tcp::endpoint& endpoint) {
  ClientAddress out;
  auto address = endpoint.address();
  // A dual-stack socket reports an IPv4 client as ::ffff:a.b.c.d. Unwrapping it gives that client
  // the same key as over plain IPv4, so limits and the proxy check treat both alike.
  if (address.is_v6() && address.to_v6().is_v4_mapped()) address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  if (address.is_v4()) {
    auto b = address.to_v4().to_bytes();
    std::copy(b.begin(), b.end(), out.bytes.begin());
  } else {
    out.v6 = true;
    auto b = address.to_v6().to_bytes();
    std::copy(b.begin(), b.end(), out.bytes.begin());
  }
  return out;
}

}  // namespace

Listener::Listener(asio::io_context& ioc, tcp::endpoint endpoint, std::shared_ptr<ServerState> state)
    : ioc_(ioc), acceptor_(ioc), backoff_(ioc), state_(std::move(state)) {
  error_code ec;
  // Each step runs only if the one before succeeded, so ec still holds the first failure when the
  // message is built.
  acceptor_.open(endpoint.protocol(), ec);
  if (!ec) acceptor_.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_.bind(endpoint, ec);
  if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + endpoint.address().to_string() + " port " +
                             std::to_string(endpoint.port()) + ": " + ec.message());
}

void Listener::stop() {
  // Set before the cancel and close, because an accept that has already completed may still have
  // its handler queued, and that handler must not start a session.
  stopped_ = true;
  backoff_.cancel();
  error_code ignored;
  acceptor_.close(ignored);
}

void Listener::do_accept() {
  if (stopped_) return;
  // One event loop thread runs everything, so connections need no strand.
  acceptor_.async_accept(beast::bind_front_handler(&Listener::on_accept, shared_from_this()));
}

void Listener::on_accept(error_code ec, tcp::socket socket) {
  if (stopped_) return;
  if (ec) {
    if (ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
        ec.value() == ENFILE || ec == asio::error::no_memory) {
      // Out of descriptors: wait for connections to end instead of spinning on accept.
      if (!warned_descriptors_) log_line("out of file descriptors; new connections wait");
      warned_descriptors_ = true;
      backoff_.expires_after(std::chrono::milliseconds(100));
      // A cancelled wait arrives with an error, so stop() does not lead to another accept.
      backoff_.async_wait([self = shared_from_this()](error_code e) {
        if (!e) self->do_accept();
      });
      return;
    }
    return do_accept();
  }
  // A successful accept re-arms the warning, so each shortage is logged once rather than every 100
  // ms.
  warned_descriptors_ = false;
  ServerState& s = *state_;
  error_code peer_error;
  // This fails when the peer has already gone, and without an address the connection cannot be
  // counted against a limit.
  tcp::endpoint peer = socket.remote_endpoint(peer_error);
  if (peer_error || s.draining || s.connections.size() >= s.options.max_connections) {
    ++s.metrics.refused_connections;
    socket.close(peer_error);
    return do_accept();
  }
  ClientAddress client = client_of(peer);
  AddressLimits::Slot slot;
  // A trusted proxy carries many clients: they are counted by the address it names, at the upgrade.
  if (!s.is_trusted_proxy(client)) {
    // The slot moves into the session below, which then owns it. On a refusal it stays empty, and
    // for a trusted proxy it is passed on empty.
    slot = s.limits.acquire(limit_key(client));
    if (!slot) {
      ++s.metrics.refused_connections;
      socket.close(peer_error);
      return do_accept();
    }
  }
  // The error code is passed only to keep the call from throwing; a failure here does not stop the
  // session.
  socket.set_option(tcp::no_delay(true), peer_error);
  if (s.tls)
    std::make_shared<HttpSession<TlsStream>>(std::move(socket), state_, client, std::move(slot))->run();
  else
    std::make_shared<HttpSession<PlainStream>>(std::move(socket), state_, client, std::move(slot))->run();
  do_accept();
}

}  // namespace mirl::server
