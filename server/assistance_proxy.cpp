/*
 * Decides whether a page's request may reach the assistance program, and carries it there and
 * back. handle() runs the checks, wraps an accepted request in a Call and then relays it, parks it
 * in waiting_ until the program is ready, or answers 503. Only the "connection" action can start
 * the program. A Call owns the page's callback and one place in in_flight_, and gives both up when
 * it is answered or abandoned. life_ and program_ decide what the next request meets, and they
 * change without a lock, so calls and callbacks belong on one event loop.
 */
#include "assistance_proxy.h"

#include "assistance_contract.h"
#include "base/random.h"
#include "log.h"

namespace mirl::server {
namespace {

namespace a = mirl::assistance;

constexpr std::string_view kActionNames[] = {"connection", "connect", "disconnect", "infer", "select"};

// The path must equal a contract entry exactly; anything else gives null, which handle() turns
// into a 404.
const a::ActionInfo* action_at(std::string_view path) {
  for (auto name : kActionNames) {
    const a::ActionInfo* action = a::find_action(name);
    if (action && action->path == path) return action;
  }
  return nullptr;
}

PageAnswer status_only(unsigned status) { return {status, {}}; }

}  // namespace

/// One request of the page, from its checks to its answer.
class AssistanceProxy::Call final : public PageCall, public std::enable_shared_from_this<Call> {
 public:
  Call(std::shared_ptr<AssistanceProxy> proxy, const a::ActionInfo& action, PageRequest request, Done done)
      : proxy_(std::move(proxy)), action_(action), request_(std::move(request)), done_(std::move(done)) {
    // The place is taken at construction, so a call that waits for a launch counts too: with eight
    // calls open, handle() answers the ninth with 503.
    ++proxy_->in_flight_;
  }
  ~Call() override { settle(); }

  const a::ActionInfo& action() const { return action_; }
  const PageRequest& request() const { return request_; }
  bool open() const { return static_cast<bool>(done_); }

  void answer(PageAnswer answer) {
    auto done = std::move(done_);
    // A moved-from std::function has no defined content, so it is emptied by hand. With done_
    // empty and the place given back before the callback runs, a callback that enters the proxy
    // again finds this call closed, and a second answer does nothing.
    done_ = nullptr;
    settle();
    if (done) done(std::move(answer));
  }

  void relay_to(const std::shared_ptr<AssistanceProgram>& program) {
    auto id = random_uuid_v4();
    if (!id) return answer(status_only(503));
    request_id_ = *id;
    program_ = program;
    ProgramRequest req{program->port(), program->capability(), request_id_, action_.post,
                       std::string(action_.path), request_.csrf.value_or(""), std::move(request_.body),
                       action_.answer_limit};
    // The callback owns the call, which therefore lives until the exchange lets the callback go,
    // even if the page's handle is dropped.
    exchange_ = ProgramExchange::start(proxy_->executor_, std::move(req),
                                       [self = shared_from_this()](ProgramAnswer got) { self->on_answer(std::move(got)); });
  }

  void abandon() override {
    if (!open()) return;
    // Closed before cancel(), so whatever the exchange still reports stops at the open() check in
    // on_answer().
    done_ = nullptr;
    settle();
    if (exchange_) exchange_->cancel();
    // The program stops the work under way for this id (a model call, a sign-in waiting).
    auto program = program_.lock();
    if (!program || !program->running() || request_id_.empty()) return;
    // The cancellation is a request of its own with its own id; the id of the abandoned one
    // travels in its body. Nobody waits for its answer.
    auto cancel_id = random_uuid_v4();
    if (!cancel_id) return;
    ProgramRequest cancel{program->port(), program->capability(), *cancel_id, true, "/native/cancel", "",
                          a::cancellation_body(request_id_), a::kMaxAnswer};
    ProgramExchange::start(proxy_->executor_, std::move(cancel), [](ProgramAnswer) {});
  }

 private:
  void settle() {
    // answer(), abandon() and the destructor all come here. in_flight_ is unsigned, so a second
    // decrement could wrap it around and refuse every later request.
    if (settled_) return;
    settled_ = true;
    --proxy_->in_flight_;
  }

  void on_answer(ProgramAnswer got) {
    if (!open()) return;
    auto program = program_.lock();
    // An answer of a program that has ended meanwhile is not trusted.
    if (!program || !program->running() || program != proxy_->program_) return answer(status_only(503));
    switch (got.outcome) {
      case ProgramAnswer::Outcome::answered:
        break;
      case ProgramAnswer::Outcome::timed_out:
        return answer(status_only(504));
      case ProgramAnswer::Outcome::cancelled:
        return;
      default:
        return answer(status_only(502));
    }
    // Of the program's statuses, only 200 to 299 bring a body to the page. A 429 is passed on
    // bare, while a 101 becomes a 502.
    if (got.status < 200 || got.status > 599) return answer(status_only(502));
    if (got.status > 299) return answer(status_only(got.status));
    if (!a::is_json_content_type(got.content_type)) return answer(status_only(502));
    answer({got.status, std::move(got.body)});
  }

  std::shared_ptr<AssistanceProxy> proxy_;
  const a::ActionInfo& action_;
  PageRequest request_;
  Done done_;
  bool settled_ = false;
  std::string request_id_;
  // Weak, so that a pending call does not keep a retired program alive.
  std::weak_ptr<AssistanceProgram> program_;
  std::shared_ptr<ProgramExchange> exchange_;
};

// An origin without a usable authority leaves authority_ empty, and handle() then refuses every
// request with 421.
AssistanceProxy::AssistanceProxy(asio::any_io_executor executor, AssistanceSettings settings)
    : executor_(executor), settings_(std::move(settings)), authority_(origin_authority(settings_.origin).value_or("")) {}

std::shared_ptr<PageCall> AssistanceProxy::handle(PageRequest request, Done done) {
  // Holds done by reference, so it may be used only until done moves into the Call below.
  auto refuse = [&](unsigned status) -> std::shared_ptr<PageCall> {
    done(status_only(status));
    return nullptr;
  };
  // A page that reached the server under another name (a rebinding trick) is refused first.
  if (authority_.empty() || request.host != authority_) return refuse(421);
  const a::ActionInfo* action = action_at(request.path);
  if (!action) return refuse(404);
  if (request.method != (action->post ? http::verb::post : http::verb::get)) return refuse(405);
  // A POST without an Origin header fails as well, because an empty optional never equals a
  // string.
  if (action->post) {
    if (request.origin != settings_.origin) return refuse(403);
    if (!a::is_json_content_type(request.content_type)) return refuse(415);
    if (!request.csrf || !a::is_session_token(*request.csrf)) return refuse(403);
  }
  if (stopped_ || in_flight_ >= kMaxInFlight) return refuse(503);

  auto call = std::make_shared<Call>(shared_from_this(), *action, std::move(request), std::move(done));
  bool connection = action->action == a::Action::Connection;
  // The program may have stopped before its ended callback was heard. Noting it here turns running
  // into failed, so the switch answers 503 instead of relaying to a program that is gone.
  if (life_ == Life::running && (!program_ || !program_->running())) on_program_ended();
  switch (life_) {
    case Life::running:
      call->relay_to(program_);
      break;
    case Life::failed:
      // With a failure at 10.0 s and a delay of 1 s, a "connection" at 10.4 s gets 503 and one at
      // 11.0 s falls through to a new launch.
      if (!connection || std::chrono::steady_clock::now() < retry_at_) {
        call->answer(status_only(503));
        break;
      }
      [[fallthrough]];
    case Life::idle:
      if (!connection) {
        call->answer(status_only(503));
        break;
      }
      waiting_.push_back(call);
      launch();
      break;
    case Life::launching:
      if (!connection) {
        call->answer(status_only(503));
        break;
      }
      waiting_.push_back(call);
      break;
  }
  if (!call->open()) return nullptr;
  return call;
}

void AssistanceProxy::launch() {
  life_ = Life::launching;
  // Weak, because the proxy owns the program: a strong pointer in the program's callbacks would
  // let the two keep each other alive.
  std::weak_ptr<AssistanceProxy> weak = shared_from_this();
  program_ = AssistanceProgram::launch(
      executor_, settings_.plan,
      [weak](std::optional<std::uint16_t> port) {
        if (auto self = weak.lock()) self->on_launched(port);
      },
      [weak] {
        if (auto self = weak.lock()) self->on_program_ended();
      });
}

void AssistanceProxy::on_launched(std::optional<std::uint16_t> port) {
  // The open calls are taken out and waiting_ is emptied before any is answered, so a callback
  // that sends a new request can park it without disturbing these loops.
  std::vector<std::shared_ptr<Call>> waiting;
  for (auto& w : waiting_)
    if (auto c = w.lock(); c && c->open()) waiting.push_back(std::move(c));
  waiting_.clear();
  if (!port) {
    life_ = Life::failed;
    retry_at_ = std::chrono::steady_clock::now() + kRelaunchDelay;
    program_.reset();
    for (auto& c : waiting) c->answer(status_only(503));
    return;
  }
  if (stopped_ || waiting.empty()) {
    // Nobody waits for it any more: the next "connection" launches anew.
    if (program_) program_->retire();
    program_.reset();
    life_ = Life::idle;
    for (auto& c : waiting) c->answer(status_only(503));
    return;
  }
  life_ = Life::running;
  log_line("assistance program ready");
  for (auto& c : waiting) c->relay_to(program_);
}

void AssistanceProxy::on_program_ended() {
  // handle() may have noticed the end first; the program's own callback then finds life_ changed
  // and does not push retry_at_ further out.
  if (life_ != Life::running) return;
  log_line("assistance program ended");
  if (program_) program_->retire();
  program_.reset();
  life_ = Life::failed;
  retry_at_ = std::chrono::steady_clock::now() + kRelaunchDelay;
}

void AssistanceProxy::stop() {
  // Never cleared, so a later request that passes the checks gets 503 and launches nothing.
  stopped_ = true;
  if (program_) program_->retire();
  program_.reset();
  life_ = Life::idle;
}

}  // namespace mirl::server
