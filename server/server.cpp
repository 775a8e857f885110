/*
 * Builds the server from its options, runs it and winds it down. The constructor prepares
 * everything and throws when a setting cannot be used; nothing is accepted until start() runs the
 * listener and the first sweep, which then repeats on a timer. Shutdown has two stages: drain()
 * stops accepting and asks the connections to close, and finish() stops the event loop once they
 * are gone, time is up or a second signal arrives. The state is shared with the connections and
 * may outlive the server.
 */
#include "server.h"

#include <openssl/ssl.h>
#include <sys/resource.h>

#include <algorithm>
#include <stdexcept>

#include "app/policy.h"
#include "assistance_proxy.h"
#include "relay_limits.h"
#include "listener.h"
#include "log.h"
#include "redis_bridge.h"
#include "server_state.h"

#ifndef MIRL_SERVER_GATEWAY
#error "MIRL_SERVER_GATEWAY (the Arweave gateway origin) comes from the build"
#endif

namespace mirl::server {
namespace {

// How often silent peers are pinged, stalled writers dropped and idle
// address entries forgotten: a quarter of the idle time-out, within 1–5 s.
std::chrono::milliseconds sweep_period(std::chrono::seconds idle_timeout) {
  // Converted before dividing, so fractions of a second survive: 6 s gives 1500 ms. 2 s would give
  // 500 ms and is raised to 1000; 60 s would give 15000 ms and is cut to 5000.
  return std::clamp(std::chrono::duration_cast<std::chrono::milliseconds>(idle_timeout) / 4,
                    std::chrono::milliseconds(1000), std::chrono::milliseconds(5000));
}

std::shared_ptr<ssl::context> load_tls(const Options& o) {
  auto ctx = std::make_shared<ssl::context>(ssl::context::tls_server);
  // Leaves TLS 1.2 and newer.
  ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                   ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  // Idle connections give back their TLS buffers; thousands of them sit waiting.
  SSL_CTX_set_mode(ctx->native_handle(), SSL_MODE_RELEASE_BUFFERS);
  error_code ec;
  ctx->use_certificate_chain_file(o.tls_cert, ec);
  if (ec) throw std::runtime_error("cannot use the certificate " + o.tls_cert + ": " + ec.message());
  ctx->use_private_key_file(o.tls_key, ssl::context::pem, ec);
  if (ec) throw std::runtime_error("cannot use the private key " + o.tls_key + ": " + ec.message());
  if (SSL_CTX_check_private_key(ctx->native_handle()) != 1)
    throw std::runtime_error("the private key " + o.tls_key + " does not match the certificate " + o.tls_cert);
  return ctx;
}

}  // namespace

// Lifts the soft limit to the hard one, which needs no privilege, and returns the limit then in
// force. If raising fails that is the old soft limit; if it cannot even be read, 1024 is assumed.
std::size_t raise_descriptor_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  // "Unlimited" becomes the largest count, so callers can compare the result like any other
  // number.
  return limit.rlim_cur == RLIM_INFINITY ? SIZE_MAX : static_cast<std::size_t>(limit.rlim_cur);
}

Server::Server(asio::io_context& ioc, Options options)
    : ioc_(ioc),
      state_(std::make_shared<ServerState>(ioc, std::move(options))),
      sweep_timer_(ioc),
      drain_timer_(ioc),
      signals_(ioc) {
  // The argument was moved into the state, so from here on the options are read and adjusted
  // there.
  Options& o = state_->options;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // A limit of 1024 leaves 960 connections. At 64 or below the unsigned subtraction would wrap
    // or give zero, so one connection is allowed.
    std::size_t usable = limit.rlim_cur > kReservedDescriptors ? limit.rlim_cur - kReservedDescriptors : 1;
    if (o.max_connections > usable) {
      log_line("--max-connections lowered to " + std::to_string(usable) + " by the open-file limit");
      o.max_connections = usable;
    }
  }
  for (const auto& text : o.trusted_proxies)
    if (auto a = parse_client_address(text)) state_->trusted_proxies.push_back(*a);
  if (!o.web_root.empty()) {
    // The relay is on the page's own origin, so 'self' admits it: the policy is the desktop host's own.
    state_->web.emplace();
    if (auto error = state_->web->load(o.web_root, mirl::configured_policy(MIRL_SERVER_GATEWAY)))
      throw std::runtime_error(*error);
  }
  if (!o.tls_cert.empty()) state_->tls = load_tls(o);
  error_code ec;
  auto address = asio::ip::make_address(o.address, ec);
  if (ec) throw std::runtime_error("--address " + o.address + " is not an IP address");
  // Comes after TLS is loaded and before the assistance block, because url() takes the scheme from
  // the TLS context and the port from the listener.
  listener_ = std::make_shared<Listener>(ioc, tcp::endpoint(address, o.port), state_);
  if (!o.assistance.empty()) {
    if (o.assistance_data.empty()) throw std::runtime_error("--assistance needs --assistance-data");
    std::string origin = o.assistance_origin.empty() ? url() : o.assistance_origin;
    if (!origin_authority(origin)) throw std::runtime_error("the assistance origin " + origin + " is not an origin");
    // The sign-in sends the author's browser back to the page, which opens its assistant.
    state_->assistance = std::make_shared<AssistanceProxy>(
        state_->executor, AssistanceSettings{{o.assistance, o.assistance_data, origin + "/"}, origin});
  }
  if (o.redis) {
    state_->redis = std::make_shared<RedisBridge>(state_->executor, *o.redis, state_->rooms, state_->metrics);
    // Set before start() lets anyone in, so the bridge hears of every room from its opening.
    state_->rooms.set_observer(state_->redis.get());
  }
  // Checks for itself that nobody is left, so a call that comes too early ends nothing.
  state_->on_drained = [this] {
    if (state_->connections.empty()) finish();
  };
}

Server::~Server() {
  // Connections may outlive the server inside the event loop: leave them a state without hooks to us.
  state_->on_drained = nullptr;
  // The rooms hold only a bare pointer to the bridge, and connections that leave later would still
  // report through it.
  state_->rooms.set_observer(nullptr);
  if (state_->redis) state_->redis->stop();
}

tcp::endpoint Server::endpoint() const { return listener_->local_endpoint(); }

std::string Server::url() const {
  auto ep = endpoint();
  // Brackets keep the colons of an IPv6 address apart from the port, as in "[::1]:8080".
  std::string host = ep.address().is_v6() ? "[" + ep.address().to_string() + "]" : ep.address().to_string();
  return std::string(state_->tls ? "https://" : "http://") + host + ":" + std::to_string(ep.port());
}

const Metrics& Server::metrics() const { return state_->metrics; }

void Server::start(bool handle_signals) {
  listener_->run();
  if (state_->redis) state_->redis->start();
  sweep();
  if (handle_signals) {
    // Registered only on request; otherwise the signal handling of the surrounding process is left
    // alone.
    signals_.add(SIGTERM);
    signals_.add(SIGINT);
    signals_.async_wait([this](error_code ec, int) {
      if (ec) return;
      log_line("draining");
      drain();
      // A second signal means now.
      signals_.async_wait([this](error_code e, int) {
        if (!e) finish();
      });
    });
  }
}

void Server::sweep() {
  auto now = std::chrono::steady_clock::now();
  // Walks a copy, so connections leaving the set during the checks do not disturb the loop.
  std::vector<Connection*> all(state_->connections.begin(), state_->connections.end());
  for (Connection* c : all) c->check_stall(now);
  state_->limits.prune(now);
  // Armed only after the work is done, so sweeps never overlap. Cancelling the timer in finish()
  // reports an error to the handler, which ends the chain.
  sweep_timer_.expires_after(sweep_period(state_->options.idle_timeout));
  sweep_timer_.async_wait([this](error_code ec) {
    if (!ec) sweep();
  });
}

void Server::drain() {
  if (state_->draining) return;
  // Set before the connections are told: a relay session that starts later reads this flag at the
  // end of its run() and shuts itself down.
  state_->draining = true;
  if (state_->assistance) state_->assistance->stop();
  listener_->stop();
  std::vector<Connection*> all(state_->connections.begin(), state_->connections.end());
  for (Connection* c : all) c->shutdown();
  if (state_->connections.empty()) {
    // Posted, so the loop is stopped from a handler of its own and not in the middle of the
    // caller's work.
    asio::post(ioc_, [this] { finish(); });
    return;
  }
  // The longest wait for peers to go; on_drained can end it sooner.
  drain_timer_.expires_after(state_->options.drain_timeout);
  drain_timer_.async_wait([this](error_code ec) {
    if (!ec) finish();
  });
}

void Server::finish() {
  // The drain timer, the last connection and a second signal can each lead here; only the first
  // has an effect.
  if (finished_) return;
  finished_ = true;
  listener_->stop();
  sweep_timer_.cancel();
  drain_timer_.cancel();
  error_code ignored;
  signals_.cancel(ignored);
  if (state_->redis) state_->redis->stop();
  if (state_->assistance) state_->assistance->stop();
  // Makes run() return without waiting for handlers still queued, so connections open at this
  // point get no further goodbye.
  ioc_.stop();
}

}  // namespace mirl::server
