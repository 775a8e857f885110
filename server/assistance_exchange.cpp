/*
 * Carries one HTTP request to a loopback port through a chain of asynchronous steps: connect,
 * write, read. Each handler either starts the next step or ends in finish, and holds a shared
 * pointer that keeps the exchange alive meanwhile. cancel can cut in at any point, after which
 * late handlers return at once. Whatever happens first takes the callback, so the result is
 * delivered one time.
 */
#include "assistance_exchange.h"

namespace mirl::server {
namespace {

// The program's answers carry a few headers of their own; more is not a program of ours.
constexpr std::uint32_t kMaxAnswerHeaderBytes = 16384;

ProgramAnswer without_answer(ProgramAnswer::Outcome outcome) {
  ProgramAnswer answer;
  answer.outcome = outcome;
  return answer;
}

ProgramAnswer failure_of(error_code ec) {
  return without_answer(ec == beast::error::timeout ? ProgramAnswer::Outcome::timed_out : ProgramAnswer::Outcome::unreachable);
}

}  // namespace

ProgramExchange::ProgramExchange(asio::any_io_executor executor, ProgramRequest request, Done done)
    : stream_(executor), request_(std::move(request)), done_(std::move(done)) {}

std::shared_ptr<ProgramExchange> ProgramExchange::start(asio::any_io_executor executor, ProgramRequest request,
                                                        Done done) {
  // do_connect calls shared_from_this, which works only once a shared pointer owns the object, so
  // it cannot move into the constructor.
  std::shared_ptr<ProgramExchange> exchange(new ProgramExchange(executor, std::move(request), std::move(done)));
  exchange->do_connect();
  return exchange;
}

void ProgramExchange::cancel() {
  if (cancelled_ || !done_) return;
  // Set before the stream is cancelled, so the aborted handler does not report unreachable. The
  // callback runs inside this call.
  cancelled_ = true;
  stream_.cancel();
  error_code ignored;
  stream_.socket().close(ignored);
  finish(without_answer(ProgramAnswer::Outcome::cancelled));
}

void ProgramExchange::do_connect() {
  const std::string own = "127.0.0.1:" + std::to_string(request_.port);
  message_.version(11);
  message_.method(request_.post ? http::verb::post : http::verb::get);
  message_.target(request_.path);
  // The program answers only under its own address and origin.
  message_.set(http::field::host, own);
  message_.set(http::field::accept, "application/json");
  message_.set("x-mirl-native-capability", request_.capability);
  message_.set("x-mirl-request-id", request_.request_id);
  if (request_.post) {
    message_.set(http::field::origin, "http://" + own);
    message_.set(http::field::content_type, "application/json");
    message_.set("x-mirl-assistance", request_.csrf);
    message_.body() = request_.body;
  }
  message_.keep_alive(false);
  // Derives Content-Length from the body, so it has to come after the body is set.
  message_.prepare_payload();
  stream_.expires_after(kConnectTimeout);
  stream_.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), request_.port),
                        beast::bind_front_handler(&ProgramExchange::on_connect, shared_from_this()));
}

void ProgramExchange::on_connect(error_code ec) {
  if (cancelled_) return;
  if (ec) return finish(failure_of(ec));
  // Replaces the connect deadline. It is not renewed in on_write, so the write and the read share
  // this one allowance.
  stream_.expires_after(kRequestTimeout);
  http::async_write(stream_, message_, beast::bind_front_handler(&ProgramExchange::on_write, shared_from_this()));
}

void ProgramExchange::on_write(error_code ec, std::size_t) {
  if (cancelled_) return;
  if (ec) return finish(failure_of(ec));
  parser_.emplace();
  parser_->header_limit(kMaxAnswerHeaderBytes);
  // A longer body ends the read with body_limit, which on_read reports as too_large.
  parser_->body_limit(request_.answer_limit);
  http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&ProgramExchange::on_read, shared_from_this()));
}

void ProgramExchange::on_read(error_code ec, std::size_t) {
  if (cancelled_) return;
  if (ec == http::error::body_limit) return finish(without_answer(ProgramAnswer::Outcome::too_large));
  if (ec) return finish(failure_of(ec));
  auto& res = parser_->get();
  // Any HTTP status counts as answered, error codes included; the caller has to look at status.
  ProgramAnswer answer = without_answer(ProgramAnswer::Outcome::answered);
  answer.status = res.result_int();
  answer.content_type = std::string(res[http::field::content_type]);
  answer.body = std::move(res.body());
  error_code ignored;
  stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
  finish(std::move(answer));
}

void ProgramExchange::finish(ProgramAnswer answer) {
  if (auto done = std::move(done_)) {
    // Cleared before the call, since a moved-from function has no specified state. If the callback
    // calls cancel, that finds done_ empty and does nothing.
    done_ = nullptr;
    done(std::move(answer));
  }
}

}  // namespace mirl::server
