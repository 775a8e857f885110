/*
 * Relays the page's requests to a local program over loopback HTTP, launching it on demand and
 * swapping its session token for one of the page's own. A request becomes a Flight, gets its
 * program from find_host, at once or after waiting for the launch, and then passes through relay
 * and shape_answer to its Finish. The life state decides whether a request is served, waits,
 * starts a launch or is refused. Cancelling and opening a sign-in page find the program through
 * the ids relayed lately. The state has no lock; the launch thread works on its own job and shares
 * just the abandoned flag.
 */
#include "assistance.h"

#include <algorithm>
#include <utility>

#include "base/random.h"
#include "base/utf8.h"

namespace mirl::assistance {
namespace {

using nlohmann::json;

CommandResult unavailable() { return CommandResult::error(code::kUnavailable); }
CommandResult invalid() { return CommandResult::error(code::kInvalid); }

// Constant time, so the page cannot learn the token byte by byte.
bool same_secret(const std::string& a, const std::string& b) {
  // Two empty strings don't match. After a disconnect the page's token is empty, so this refuses
  // an empty token sent against it.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  // Differences are gathered with no early exit: "ab" against "ac" leaves 0x62 ^ 0x63 = 1, hence
  // no match.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// GLib answers microseconds, so 1234567 becomes 1234. This clock is not moved by changes to the
// system time.
std::int64_t monotonic_ms() { return g_get_monotonic_time() / 1000; }

// The pointer leads into `args` and is good only as long as they are; callbacks that run later
// must not capture it.
const std::string* request_id_arg(const json& args) {
  auto it = args.find("requestId");
  return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The launch's blocking part, run as a GTask; its answer comes back on the
// main context.
struct LaunchJob {
  LaunchPlace place;
  int ready_ms;
  // Shared rather than referenced, because the thread may still read the flag after the Assistance
  // is destroyed.
  std::shared_ptr<std::atomic<bool>> abandoned;
  std::function<void(Outcome<Launched>)> done;
};

// The task owns the job and frees it with itself, so `place` and `done` stay valid for both the
// thread and the callback. The local reference may go at the end of this function because GTask
// keeps its own while the thread runs.
void run_launch(LaunchJob job) {
  g_autoptr(GTask) task = g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult* result, gpointer) {
        GTask* t = G_TASK(result);
        auto* j = static_cast<LaunchJob*>(g_task_get_task_data(t));
        // Propagating hands over ownership of the outcome, which the unique_ptr then frees; a null
        // pointer becomes an ordinary failure.
        std::unique_ptr<Outcome<Launched>> outcome(static_cast<Outcome<Launched>*>(g_task_propagate_pointer(t, nullptr)));
        j->done(outcome ? std::move(*outcome) : Outcome<Launched>::fail("the launch failed"));
      },
      nullptr);
  g_task_set_task_data(task, new LaunchJob(std::move(job)), [](gpointer j) { delete static_cast<LaunchJob*>(j); });
  g_task_run_in_thread(task, [](GTask* t, gpointer, gpointer data, GCancellable*) {
    auto* j = static_cast<LaunchJob*>(data);
    // Prepared as a failure up front: if the launch throws, the assignment never happens and this
    // value is what gets returned. No exception may leave the thread function.
    auto* outcome = new Outcome<Launched>(Outcome<Launched>::fail("the launch failed"));
    try {
      *outcome = launch_program(j->place, j->ready_ms, *j->abandoned);
    } catch (...) {
    }
    g_task_return_pointer(t, outcome, [](gpointer o) { delete static_cast<Outcome<Launched>*>(o); });
  });
}

}  // namespace

Assistance::Assistance(Config config) : config_(std::move(config)) {
  // A caller may supply its own clock; the retry delay is measured against whichever one is set
  // here.
  if (!config_.now_ms) config_.now_ms = monotonic_ms;
}

Assistance::~Assistance() {
  // Tells a launch still under way to stop. Its callback holds only a weak reference and finds
  // nobody to report to.
  if (abandoned_) abandoned_->store(true);
}

std::string_view Assistance::life() const {
  switch (life_) {
    case Life::Idle: return "idle";
    case Life::Launching: return "launching";
    case Life::Running: return "running";
    case Life::Failed: return "failed";
  }
  return "failed";
}

// Every path from here must end in exactly one reply. Until the flight is registered the reply is
// called directly; afterwards only `finish` may be used, as it also removes the entry.
void Assistance::request(const Caller& caller, const json& args, Reply reply) {
  if (!is_main_page(caller)) return reply(unavailable());
  auto parsed = read_relay_request(args);
  if (!parsed) return reply(invalid());
  RelayRequest request = std::move(*parsed.value);

  // 2. One entry per id: a cancelled id is refused once, a live one always.
  if (take_cancelled(request.request_id) || in_flight_.count(request.request_id) || in_flight_.size() >= kMaxInFlight)
    return reply(unavailable());
  auto flight = std::make_shared<Flight>();
  flight->id = request.request_id;
  flight->cancellable = GRef<GCancellable>::adopt(g_cancellable_new());
  in_flight_.emplace(flight->id, flight);

  // The strong reference inside `finish` keeps this object alive while a request is out. The entry
  // is erased only if it still holds this very flight, so a later one under the same id would be
  // left alone.
  auto self = shared_from_this();
  Finish finish = [self, flight, reply = std::move(reply)](CommandResult result) {
    auto it = self->in_flight_.find(flight->id);
    if (it != self->in_flight_.end() && it->second == flight) self->in_flight_.erase(it);
    reply(std::move(result));
  };
  find_host(
      flight, request,
      [self, flight, request, finish](std::shared_ptr<ProgramHost> host) { self->relay(flight, request, host, finish); },
      finish);
}

// Calls `use` with a running program or `finish` with a refusal, now or when the launch ends. Only
// a "connection" request may start a launch or wait for one.
void Assistance::find_host(const std::shared_ptr<Flight>& flight, const RelayRequest& request,
                           std::function<void(std::shared_ptr<ProgramHost>)> use, const Finish& finish) {
  const bool connection = request.action == Action::Connection;
  // Captures by reference, so it may be called only within this function; what it stores for later
  // is copied.
  auto wait_for_launch = [&] {
    // The wake holds no strong reference: a flight must not own itself.
    std::weak_ptr<Assistance> weak_self = weak_from_this();
    std::weak_ptr<Flight> weak_flight = flight;
    flight->wake = [weak_self, weak_flight] {
      auto self = weak_self.lock();
      auto waiting_flight = weak_flight.lock();
      if (!self || !waiting_flight) return;
      auto& w = self->waiting_;
      auto it = std::find_if(w.begin(), w.end(), [&](const Waiter& x) { return x.flight == waiting_flight; });
      // The launch has already taken the list and is resuming its waiters, so there is nothing
      // left to withdraw.
      if (it == w.end()) return;
      // Moved out and erased before it is resumed, so that code reached through the reply sees a
      // list without it.
      Waiter waiter = std::move(*it);
      w.erase(it);
      // Nothing is started for nobody: the launch stops within its next step.
      if (w.empty() && self->abandoned_) self->abandoned_->store(true);
      waiter.resume(nullptr);
    };
    // A null host stands for a failed launch or a cancelled wait; both answer unavailable.
    waiting_.push_back({flight, [flight, use, finish](std::shared_ptr<ProgramHost> host) {
                          if (!host || flight->cancelled) return finish(unavailable());
                          use(host);
                        }});
  };

  switch (life_) {
    case Life::Idle:
      if (!connection) return finish(unavailable());
      // The waiter is queued before the launch starts, because on_launched takes an empty list to
      // mean that nobody wants the program.
      wait_for_launch();
      return start_launch();
    case Life::Launching:
      if (!connection) return finish(unavailable());
      // Somebody waits again: the launch goes on, unless it already stopped.
      if (abandoned_) abandoned_->store(false);
      return wait_for_launch();
    case Life::Running:
      // The program may have ended before its end was reported here. This request is refused and
      // the state moves to failed, from where a recovering "connection" can launch again.
      if (!host_ || !host_->running()) {
        retire(host_);
        return finish(unavailable());
      }
      return use(host_);
    case Life::Failed:
      // A failed state is left only by a "connection" that asks to recover, and not before the
      // delay is over. With a failure at 10000 and a delay of 5000, a request at 14999 is refused
      // and one at 15000 launches.
      if (!connection || !request.recover || config_.now_ms() < next_launch_ms_) return finish(unavailable());
      wait_for_launch();
      return start_launch();
  }
}

void Assistance::start_launch() {
  life_ = Life::Launching;
  // The number travels with the launch, so that on_launched can tell its result from that of a
  // later one.
  const std::uint64_t generation = ++generation_;
  abandoned_ = std::make_shared<std::atomic<bool>>(false);
  std::weak_ptr<Assistance> weak = weak_from_this();
  run_launch({config_.place, config_.timings.ready_ms, abandoned_, [weak, generation](Outcome<Launched> launched) {
                if (auto self = weak.lock()) self->on_launched(generation, std::move(launched));
              }});
}

void Assistance::on_launched(std::uint64_t generation, Outcome<Launched> launched) {
  if (generation != generation_) {
    // A later launch owns the state; this one's program, if any, is not used.
    if (launched) ProgramHost::start(std::move(*launched.value), generation, nullptr)->retire(config_.timings.retire_ms);
    return;
  }
  // Read before the reset below drops the flag.
  const bool abandoned = abandoned_ && abandoned_->load();
  abandoned_.reset();
  // Emptied in one step: waiters added while these are resumed go into a fresh list and are not
  // lost or resumed twice.
  auto waiting = std::exchange(waiting_, {});
  if (!launched && abandoned) {
    // It stopped because nobody waited; nothing failed. Whoever asked since
    // it stopped gets a launch of its own.
    life_ = Life::Idle;
    if (!waiting.empty()) {
      waiting_ = std::move(waiting);
      start_launch();
    }
    return;
  }
  if (!launched) {
    // State and retry time are set before the waiters are resumed, so a request made from one of
    // their replies already meets the failed state.
    life_ = Life::Failed;
    next_launch_ms_ = config_.now_ms() + config_.timings.retry_ms;
    for (auto& w : waiting) w.resume(nullptr);
    return;
  }
  std::weak_ptr<Assistance> weak = weak_from_this();
  // The end callback must name its own host, which exists only once start returns; the holder is
  // filled in just after. It is weak so that the callback doesn't keep the host alive.
  auto holder = std::make_shared<std::weak_ptr<ProgramHost>>();
  auto host = ProgramHost::start(std::move(*launched.value), generation, [weak, holder] {
    auto self = weak.lock();
    auto ended = holder->lock();
    if (self && ended) self->on_host_ended(ended);
  });
  *holder = host;
  if (waiting.empty()) {
    // Everybody stopped waiting while the program came up; nothing failed,
    // so the next "connection" may launch again.
    host->retire(config_.timings.retire_ms);
    life_ = Life::Idle;
    return;
  }
  // Host, client and state must be in place before the waiters resume, since relay refuses a host
  // other than the current one. If one waiter retires it, those after it are refused there.
  host_ = host;
  client_ = make_loopback_client();
  life_ = Life::Running;
  for (auto& w : waiting) w.resume(host);
}

void Assistance::on_host_ended(const std::shared_ptr<ProgramHost>& host) {
  // The end of a program already replaced or retired must not disturb the current one.
  if (host == host_) retire(host);
}

// `host` may be a reference to `host_` itself, so it must not be used after the reset. A host that
// isn't the current one is only shut down; a null one still moves the state to failed and starts
// the retry delay.
void Assistance::retire(const std::shared_ptr<ProgramHost>& host) {
  if (host) host->retire(config_.timings.retire_ms);
  if (host && host != host_) return;
  host_.reset();
  client_ = GRef<SoupSession>();
  life_ = Life::Failed;
  next_launch_ms_ = config_.now_ms() + config_.timings.retry_ms;
  // Calls still out to the retired program can no longer be answered.
  for (auto& [id, flight] : in_flight_) g_cancellable_cancel(flight->cancellable.get());
}

void Assistance::relay(const std::shared_ptr<Flight>& flight, RelayRequest request,
                       const std::shared_ptr<ProgramHost>& host, Finish finish) {
  // Checked again because a flight may have waited for a launch, during which it could be
  // cancelled or the program could end.
  if (flight->cancelled) return finish(unavailable());
  if (!host->running() || host != host_) {
    if (host == host_) retire(host);
    return finish(unavailable());
  }
  const ActionInfo& action = action_info(request.action);
  // 4. The page's own token, never the program's.
  if (request.action != Action::Connection && !same_secret(*request.csrf, front_token_)) return finish(unavailable());

  // Recorded before sending, so that a cancel arriving while the call is out finds the program to
  // notify.
  remember_relay(request.request_id, host);
  HttpRequest http;
  http.method = action.post ? "POST" : "GET";
  http.url = host->base() + std::string(action.path);
  http.answer_limit = action.answer_limit;
  http.headers = {{"Accept", "application/json"},
                  {"x-mirl-native-capability", host->capability()},
                  {"x-mirl-request-id", request.request_id}};
  // Only POST actions carry the program's own session token, which takes the place of the page's
  // token checked above.
  if (action.post) {
    http.headers.emplace_back("Origin", host->base());
    http.headers.emplace_back("Content-Type", "application/json");
    http.headers.emplace_back("x-mirl-assistance", host_token_);
    // The body is moved out here; shape_answer needs only the action and the id of the request.
    http.body = std::move(request.body);
  }
  // From now on waking aborts the HTTP call instead of leaving the launch queue. It captures the
  // cancellable, not the flight, which would otherwise own itself.
  flight->wake = [cancellable = flight->cancellable] { g_cancellable_cancel(cancellable.get()); };
  const std::uint64_t session = session_;
  auto self = shared_from_this();
  send_http(client_.get(), std::move(http), config_.timings.http, flight->cancellable.get(),
            [self, flight, request = std::move(request), host, session, finish](Outcome<HttpAnswer> answer) {
              // A cancel wins even over an answer that has arrived, and that answer then changes
              // no token or session.
              if (flight->cancelled) return finish(unavailable());
              finish(self->shape_answer(request, host, session, std::move(answer)));
            });
}

// Turns the program's answer into what the page sees and updates tokens, pending sign-in and
// session on the way. The order matters: stale, unsuccessful and malformed answers return before
// any of that state is touched.
CommandResult Assistance::shape_answer(const RelayRequest& request, const std::shared_ptr<ProgramHost>& host,
                                       std::uint64_t session, Outcome<HttpAnswer> answer) {
  // A transport failure keeps its own error code.
  if (!answer) return CommandResult::error(answer.error);
  // An answer from a program that is gone, or from a session that a
  // "disconnect" ended meanwhile, describes a state that no longer exists.
  if (!host->running() || host != host_ || session != session_) return unavailable();
  HttpAnswer& a = *answer.value;
  // The page learns the status but not the body: a 404 becomes a successful command carrying 404,
  // no content type and an empty text.
  if (a.status < 200 || a.status > 299) return CommandResult::value(relay_answer_record({a.status, std::nullopt, ""}));
  if (!is_utf8(a.body)) return invalid();

  std::string body;
  switch (request.action) {
    case Action::Connection:
    case Action::Select: {
      auto read = read_session_answer(a.body);
      if (!read) return invalid();
      // Drawn before either token is stored, so a failure leaves the old pair in force. Each
      // success replaces both, and the page's previous token stops working.
      auto front = random_hex(32);
      if (!front) return unavailable();
      host_token_ = std::move(read.value->token);
      front_token_ = *front;
      body = with_session_token(std::move(read.value->object), front_token_);
      break;
    }
    case Action::Connect: {
      auto read = read_authorization_answer(a.body, config_.provider_host);
      if (!read) return invalid();
      // The full address stays here and the page receives only the `bare` form. A newer sign-in
      // replaces an unopened one.
      pending_ = PendingAuthorization{request.request_id, std::move(read.value->url), host};
      body = json{{"url", read.value->bare}}.dump();
      break;
    }
    case Action::Disconnect:
      host_token_.clear();
      front_token_.clear();
      pending_.reset();
      // Calls sent earlier hold the old number: one sent in session 3 and answered after this
      // makes it 4 is refused. This answer has already passed that check.
      ++session_;
      body = std::move(a.body);
      break;
    case Action::Infer:
      body = std::move(a.body);
      break;
  }
  return CommandResult::value(relay_answer_record({a.status, std::string("application/json"), std::move(body)}));
}

// Stops a request wherever it is: waiting for the launch, out to the program, or not yet arrived.
// In the last case the id is remembered and refuses the request once it comes.
void Assistance::cancel(const Caller& caller, const json& args, Reply reply) {
  if (!is_main_page(caller)) return reply(unavailable());
  const std::string* id = request_id_arg(args);
  if (!id || !is_request_id(*id)) return reply(invalid());

  if (auto it = in_flight_.find(*id); it != in_flight_.end()) {
    // The copy keeps the flight alive, since waking a waiter runs its `finish`, which erases the
    // map entry. The mark is set before waking because the resumed code reads it.
    auto flight = it->second;
    flight->cancelled = true;
    if (flight->wake) flight->wake();
  } else {
    remember_cancelled(*id);
  }

  // 3. The program stops the work under way too: a sign-in, a model call.
  auto host = relayed_by(*id);
  // A request that never reached the current program needs no notice there, so cancelling it has
  // already succeeded.
  if (!host || !host->running() || host != host_) return reply(CommandResult::null());
  HttpRequest http;
  http.method = "POST";
  http.url = host->base() + "/native/cancel";
  http.headers = {{"Content-Type", "application/json"},
                  {"Origin", host->base()},
                  {"x-mirl-native-capability", host->capability()}};
  http.body = cancellation_body(*id);
  // Sent without a cancellable, so neither the flight's cancel nor a retirement aborts the notice.
  send_http(client_.get(), std::move(http), config_.timings.http, nullptr, [reply](Outcome<HttpAnswer> answer) {
    bool ok = answer && answer.value->status >= 200 && answer.value->status <= 299;
    reply(ok ? CommandResult::null() : unavailable());
  });
}

void Assistance::open_authorization(const Caller& caller, const json& args, Reply reply) {
  if (!is_main_page(caller)) return reply(unavailable());
  const std::string* id = request_id_arg(args);
  if (!id || !is_request_id(*id)) return reply(invalid());
  auto host = relayed_by(*id);
  // The id must be that of the connect request that produced the address, and the program that
  // answered it must be the one the id was last relayed to.
  if (!host || !pending_ || pending_->request_id != *id || pending_->host.lock() != host) return reply(unavailable());
  // Opened once: the pending authorization is gone whatever happens next.
  std::string url = std::move(pending_->url);
  pending_.reset();
  if (!is_authorization_address(url, config_.provider_host) || !host->running() || host != host_)
    return reply(unavailable());
  // Without a configured opener this answers unavailable, and the address is used up all the same.
  bool opened = config_.open_in_browser && config_.open_in_browser(url);
  reply(opened ? CommandResult::null() : unavailable());
}

// Finding the id also forgets it, so one cancel refuses one request: a second one under the same
// id goes on.
bool Assistance::take_cancelled(const std::string& id) {
  auto it = std::find(cancelled_.begin(), cancelled_.end(), id);
  if (it == cancelled_.end()) return false;
  cancelled_.erase(it);
  return true;
}

// A repeated id keeps its single entry and place. Beyond the limit the oldest is dropped, and a
// late request under that id is no longer refused.
void Assistance::remember_cancelled(const std::string& id) {
  if (std::find(cancelled_.begin(), cancelled_.end(), id) != cancelled_.end()) return;
  cancelled_.push_back(id);
  if (cancelled_.size() > kMaxRemembered) cancelled_.pop_front();
}

void Assistance::remember_relay(const std::string& id, const std::shared_ptr<ProgramHost>& host) {
  // The host is held weakly, so this history doesn't keep an ended program's object alive.
  recent_.emplace_back(id, host);
  if (recent_.size() > kMaxRemembered) recent_.pop_front();
}

std::shared_ptr<ProgramHost> Assistance::relayed_by(const std::string& id) const {
  // The newest entry wins should an id have been relayed twice.
  for (auto it = recent_.rbegin(); it != recent_.rend(); ++it)
    if (it->first == id) return it->second.lock();
  // Null means an unknown or forgotten id, or a host already destroyed; callers treat these alike.
  return nullptr;
}

// Each handler shares ownership of `state`, which therefore lives at least as long as the
// commands.
std::vector<CommandSpec> assistance_commands(std::shared_ptr<Assistance> state) {
  return {
      {"assistance_request",
       {{"requestId", ArgType::String},
        {"action", ArgType::String},
        {"recover", ArgType::Boolean, true},
        {"csrf", ArgType::String, true},
        {"body", ArgType::String, true}},
       [state](const Caller& c, const json& a, Reply r) { state->request(c, a, std::move(r)); }},
      {"assistance_cancel", {{"requestId", ArgType::String}},
       [state](const Caller& c, const json& a, Reply r) { state->cancel(c, a, std::move(r)); }},
      {"assistance_open_authorization", {{"requestId", ArgType::String}},
       [state](const Caller& c, const json& a, Reply r) { state->open_authorization(c, a, std::move(r)); }},
  };
}

}  // namespace mirl::assistance
