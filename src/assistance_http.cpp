/*
 * Carries one HTTP request to the assistance program and reports its outcome through a callback.
 * send_http creates an exchange on the heap that owns itself: each step either starts the next or
 * ends in finish, which runs the callback and deletes the exchange. Timeouts and the caller's
 * cancellation fire the exchange's own cancellable, so they come back as a failure of the pending
 * asynchronous call.
 */
#include "assistance_http.h"

#include <algorithm>
#include <memory>

#include "assistance_contract.h"

namespace mirl::assistance {
namespace {

// Eight calls in flight, their cancellations and a spare: libsoup's default
// of two connections per host would queue them behind each other.
constexpr int kConnections = 24;
constexpr std::size_t kReadChunk = 65536;

// One exchange from send to answer; deletes itself once `done` has run.
class Exchange {
 public:
  Exchange(HttpRequest request, GCancellable* caller, std::function<void(Outcome<HttpAnswer>)> done)
      : limit_(request.answer_limit),
        own_(GRef<GCancellable>::adopt(g_cancellable_new())),
        caller_(GRef<GCancellable>::share(caller)),
        done_(std::move(done)) {
    message_ = GRef<SoupMessage>::adopt(soup_message_new(request.method, request.url.c_str()));
    // An address libsoup cannot parse gives no message; start reports that, as a constructor has
    // no outcome to return.
    if (!message_) return;
    soup_message_add_flags(message_.get(), SOUP_MESSAGE_NO_REDIRECT);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_.get());
    for (const auto& [name, value] : request.headers) soup_message_headers_replace(headers, name.c_str(), value.c_str());
    if (request.body) {
      g_autoptr(GBytes) bytes = g_bytes_new(request.body->data(), request.body->size());
      soup_message_set_request_body_from_bytes(message_.get(), "application/json", bytes);
    }
  }

  // The timers and the handler hold pointers into this object, so they are removed before it goes;
  // a zero id means there is nothing to remove.
  ~Exchange() {
    if (connect_timer_) g_source_remove(connect_timer_);
    if (request_timer_) g_source_remove(request_timer_);
    if (caller_handler_) g_cancellable_disconnect(caller_.get(), caller_handler_);
  }

  void start(const HttpBounds& bounds, SoupSession* client) {
    // A retired program's last exchanges may outlive the state's own reference.
    client_ = GRef<SoupSession>::share(client);
    // Here the callback runs before send_http returns, so callers must not count on it coming
    // later.
    if (!message_) return finish(Outcome<HttpAnswer>::fail(code::kUnavailable));
    if (caller_) {
      // Runs at once when the caller was cancelled already.
      caller_handler_ = g_cancellable_connect(
          caller_.get(), G_CALLBACK(+[](GCancellable*, gpointer own) { g_cancellable_cancel(G_CANCELLABLE(own)); }),
          own_.get(), nullptr);
    }
    // Both clocks start now. With the defaults, an exchange whose headers are not written after
    // 3000 ms is given up, while one past that point may take until 600000 ms from the start.
    connect_timer_ = g_timeout_add(static_cast<guint>(bounds.connect_ms), &Exchange::on_timeout, &connect_timer_ref_);
    request_timer_ = g_timeout_add(static_cast<guint>(bounds.request_ms), &Exchange::on_timeout, &request_timer_ref_);
    wrote_headers_ = SignalConnection(
        message_.get(), g_signal_connect(message_.get(), "wrote-headers", G_CALLBACK(&Exchange::on_wrote_headers), this));
    soup_session_send_async(client, message_.get(), G_PRIORITY_DEFAULT, own_.get(), &Exchange::on_sent, this);
  }

 private:
  // Timer callbacks get a pointer to the member that holds their source id,
  // so each can clear its own id before cancelling.
  struct TimerRef {
    Exchange* self;
    guint Exchange::*timer;
  };

  static gboolean on_timeout(gpointer data) {
    auto* ref = static_cast<TimerRef*>(data);
    ref->self->*(ref->timer) = 0;
    // Cancelling is all that may happen here: the pending call still holds this exchange and will
    // end it through its own callback.
    g_cancellable_cancel(ref->self->own_.get());
    return G_SOURCE_REMOVE;
  }

  static void on_wrote_headers(SoupMessage*, gpointer data) {
    auto* self = static_cast<Exchange*>(data);
    if (self->connect_timer_) g_source_remove(self->connect_timer_);
    self->connect_timer_ = 0;
  }

  static void on_sent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Exchange*>(data);
    g_autoptr(GError) error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!stream) return self->finish(Outcome<HttpAnswer>::fail(code::kUnavailable));
    self->stream_ = GRef<GInputStream>::adopt(stream);
    self->answer_.status = static_cast<int>(soup_message_get_status(self->message_.get()));
    SoupMessageHeaders* headers = soup_message_get_response_headers(self->message_.get());
    const char* type = soup_message_headers_get_one(headers, "Content-Type");
    self->answer_.content_type = type ? type : "";

    // An error status is still an ok outcome, with an empty body, so the caller has to look at the
    // status.
    bool success = self->answer_.status >= 200 && self->answer_.status <= 299;
    // Nobody reads the body of any other answer; dropping the stream drops it.
    if (!success || self->limit_ == 0) return self->finish(Outcome<HttpAnswer>::ok(std::move(self->answer_)));
    if (!is_json_content_type(self->answer_.content_type)) return self->finish(Outcome<HttpAnswer>::fail(code::kInvalid));
    // A declared length over the limit is refused before reading; a chunked body declares none and
    // is caught while it is read.
    if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers)) > self->limit_) {
      return self->finish(Outcome<HttpAnswer>::fail(code::kInvalid));
    }
    self->read_more();
  }

  // With a limit of 65536 the first read asks for 65536 bytes and, if they all come, the next for
  // 1: an end of stream there is success, one more byte is a failure.
  void read_more() {
    // One byte past the limit is enough to know the body is too long.
    std::size_t want = std::min(kReadChunk, limit_ + 1 - answer_.body.size());
    g_input_stream_read_bytes_async(stream_.get(), want, G_PRIORITY_DEFAULT, own_.get(), &Exchange::on_read, this);
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Exchange*>(data);
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) return self->finish(Outcome<HttpAnswer>::fail(code::kUnavailable));
    gsize size = 0;
    const auto* data_bytes = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size == 0) return self->finish(Outcome<HttpAnswer>::ok(std::move(self->answer_)));
    self->answer_.body.append(data_bytes, size);
    if (self->answer_.body.size() > self->limit_) return self->finish(Outcome<HttpAnswer>::fail(code::kInvalid));
    self->read_more();
  }

  void finish(Outcome<HttpAnswer> outcome) {
    // Takes ownership back, so the exchange is deleted when this returns; callers return straight
    // away and touch no member afterwards.
    std::unique_ptr<Exchange> owned(this);
    auto done = std::move(done_);
    if (done) done(std::move(outcome));
  }

  std::size_t limit_;
  GRef<SoupSession> client_;
  GRef<SoupMessage> message_;
  GRef<GCancellable> own_;
  GRef<GCancellable> caller_;
  gulong caller_handler_ = 0;
  guint connect_timer_ = 0;
  guint request_timer_ = 0;
  // These point back at the object, so an Exchange must stay at one address; a copy or move would
  // leave the timers with the old one.
  TimerRef connect_timer_ref_{this, &Exchange::connect_timer_};
  TimerRef request_timer_ref_{this, &Exchange::request_timer_};
  SignalConnection wrote_headers_;
  GRef<GInputStream> stream_;
  HttpAnswer answer_;
  std::function<void(Outcome<HttpAnswer>)> done_;
};

}  // namespace

GRef<SoupSession> make_loopback_client() {
  // Timeout 0 turns off libsoup's own limit and leaves the bounds to each exchange's timers.
  auto client = GRef<SoupSession>::adopt(soup_session_new_with_options(
      "max-conns", kConnections, "max-conns-per-host", kConnections, "timeout", 0, "user-agent", "Mirl", nullptr));
  // A proxy from the desktop settings or the environment would see the
  // launch capability; loopback traffic never goes through one.
  soup_session_set_proxy_resolver(client.get(), nullptr);
  // Without the decoder, the bytes counted against the answer limit are those sent, not an
  // expanded form.
  soup_session_remove_feature_by_type(client.get(), SOUP_TYPE_CONTENT_DECODER);
  return client;
}

void send_http(SoupSession* client, HttpRequest request, const HttpBounds& bounds, GCancellable* cancellable,
               std::function<void(Outcome<HttpAnswer>)> done) {
  // Not deleted here: finish frees the exchange, perhaps before start returns, so the pointer must
  // not be used after that call.
  auto* exchange = new Exchange(std::move(request), cancellable, std::move(done));
  exchange->start(bounds, client);
}

}  // namespace mirl::assistance
