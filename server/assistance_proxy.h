// The assistance route of the browser edition: /assistance/* on the page's
// own origin, relayed to an assistance program the server launches, under
// the same contract as the desktop host's relay.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistance_exchange.h"
#include "assistance_launch.h"
#include "net.h"
#include "origin.h"

namespace mirl::server {

/// What an operator sets to offer assistance.
struct AssistanceSettings {
  AssistanceLaunchPlan plan;
  /// The page's origin: "scheme://host[:port]", no path. Requests must name
  /// its host, and POSTs come from it.
  std::string origin;
};

/// A request of the page, as the HTTP session read it.
struct PageRequest {
  http::verb method = http::verb::get;
  std::string path;
  std::string host;
  std::optional<std::string> origin;
  std::string content_type;
  std::optional<std::string> csrf;  // x-mirl-assistance
  std::string body;
};

/// The answer for the page: a status, and a JSON body on success only.
struct PageAnswer {
  unsigned status = 0;
  std::string body;  // non-empty only with a status from 200 to 299
};

/// A request under way, which the page may abandon.
class PageCall {
 public:
  virtual ~PageCall() = default;
  /// The page went away: stop what runs for it, and tell the program.
  virtual void abandon() = 0;
};

/// The route's rules, the program's life and the relay of each request.
class AssistanceProxy : public std::enable_shared_from_this<AssistanceProxy> {
 public:
  using Done = std::function<void(PageAnswer)>;

  /// Bytes of a request body of the page, as the contract bounds it.
  static constexpr std::size_t kMaxRequestBody = 524288;
  /// At most this many requests are relayed at once.
  static constexpr std::size_t kMaxInFlight = 8;
  /// After a failed launch, the next "connection" may try again after this.
  static constexpr std::chrono::seconds kRelaunchDelay{1};

  AssistanceProxy(asio::any_io_executor executor, AssistanceSettings settings);

  /// Answers one request of the page through `done` (on the event loop);
  /// answers a handle to abandon it, or null when `done` was already heard.
  std::shared_ptr<PageCall> handle(PageRequest request, Done done);

  /// Retires the program (the server is stopping).
  void stop();

  /// The page's origin.
  const std::string& origin() const { return settings_.origin; }

 private:
  enum class Life { idle, launching, running, failed };
  class Call;

  void launch();
  void on_launched(std::optional<std::uint16_t> port);
  void on_program_ended();
  void relay(const std::shared_ptr<Call>& call);

  asio::any_io_executor executor_;
  AssistanceSettings settings_;
  std::string authority_;  // host[:port] of the origin, as a Host header names it
  Life life_ = Life::idle;
  std::chrono::steady_clock::time_point retry_at_{};
  std::shared_ptr<AssistanceProgram> program_;
  std::vector<std::weak_ptr<Call>> waiting_;
  std::size_t in_flight_ = 0;
  bool stopped_ = false;
};

}  // namespace mirl::server
