// The assistance state of the desktop host: the life of the assistance
// program, the relay of the page's calls to it, cancellations, the session
// tokens and the pending authorization.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assistance_contract.h"
#include "assistance_http.h"
#include "assistance_process.h"
#include "base/command.h"

namespace mirl::assistance {

/// Bounds named by the contract.
inline constexpr std::size_t kMaxInFlight = 8;
inline constexpr std::size_t kMaxRemembered = 64;

/// Durations of the program's life.
struct Timings {
  int ready_ms = 15000;   // launch to ready line
  int retry_ms = 1000;    // a failure to the next launch
  int retire_ms = 2000;   // closed input to kill
  HttpBounds http;
};

/// What the assistance state is made from.
struct Config {
  LaunchPlace place;
  /// The provider's account-authorization host, the only host an
  /// authorization address may name.
  std::string provider_host;
  /// Opens an address in the system browser; answers whether it was handed over.
  std::function<bool(const std::string&)> open_in_browser;
  Timings timings;
  /// Monotonic milliseconds; tests replace it to step over the retry delay.
  std::function<std::int64_t()> now_ms;
};

/// The host's assistance state. Every member is used from the main context
/// only (the commands run there and every asynchronous step answers there),
/// so the state needs no lock; only the launch runs on a worker, and it
/// shares nothing but its abandonment flag.
class Assistance : public std::enable_shared_from_this<Assistance> {
 public:
  explicit Assistance(Config config);
  ~Assistance();
  Assistance(const Assistance&) = delete;
  Assistance& operator=(const Assistance&) = delete;

  /// `assistance_request`: relays one action; answers the relayed record.
  void request(const Caller& caller, const nlohmann::json& args, Reply reply);
  /// `assistance_cancel`: cancels a request by id; answers null.
  void cancel(const Caller& caller, const nlohmann::json& args, Reply reply);
  /// `assistance_open_authorization`: opens the pending authorization of a
  /// "connect" request once; answers null.
  void open_authorization(const Caller& caller, const nlohmann::json& args, Reply reply);

  /// The program's life now: "idle", "launching", "running" or "failed"
  /// (for diagnostics and tests).
  std::string_view life() const;

 private:
  enum class Life { Idle, Launching, Running, Failed };

  struct Flight {
    std::string id;
    bool cancelled = false;
    GRef<GCancellable> cancellable;
    std::function<void()> wake;  // ends a wait for the launch
  };
  struct Waiter {
    std::shared_ptr<Flight> flight;
    std::function<void(std::shared_ptr<ProgramHost>)> resume;  // null host: the launch failed
  };
  struct PendingAuthorization {
    std::string request_id;
    std::string url;
    std::weak_ptr<ProgramHost> host;
  };

  using Finish = std::function<void(CommandResult)>;

  void find_host(const std::shared_ptr<Flight>& flight, const RelayRequest& request,
                 std::function<void(std::shared_ptr<ProgramHost>)> use, const Finish& finish);
  void start_launch();
  void on_launched(std::uint64_t generation, Outcome<Launched> launched);
  void relay(const std::shared_ptr<Flight>& flight, RelayRequest request, const std::shared_ptr<ProgramHost>& host,
             Finish finish);
  CommandResult shape_answer(const RelayRequest& request, const std::shared_ptr<ProgramHost>& host,
                             std::uint64_t session, Outcome<HttpAnswer> answer);
  void retire(const std::shared_ptr<ProgramHost>& host);
  void on_host_ended(const std::shared_ptr<ProgramHost>& host);
  bool take_cancelled(const std::string& id);
  void remember_cancelled(const std::string& id);
  void remember_relay(const std::string& id, const std::shared_ptr<ProgramHost>& host);
  std::shared_ptr<ProgramHost> relayed_by(const std::string& id) const;

  Config config_;

  Life life_ = Life::Idle;
  std::uint64_t generation_ = 0;
  std::int64_t next_launch_ms_ = 0;
  std::vector<Waiter> waiting_;
  std::shared_ptr<std::atomic<bool>> abandoned_;  // of the launch under way
  std::shared_ptr<ProgramHost> host_;
  GRef<SoupSession> client_;  // the running host's

  std::string host_token_;   // the program's session token
  std::string front_token_;  // the page's token in its place
  std::uint64_t session_ = 0;
  std::optional<PendingAuthorization> pending_;

  std::map<std::string, std::shared_ptr<Flight>> in_flight_;
  std::deque<std::pair<std::string, std::weak_ptr<ProgramHost>>> recent_;
  std::deque<std::string> cancelled_;
};

/// The three assistance commands, answered by `state`.
std::vector<CommandSpec> assistance_commands(std::shared_ptr<Assistance> state);

}  // namespace mirl::assistance
