// One HTTP connection: answers file, health and metrics requests, hands
// relay upgrades over to a RelaySession and assistance requests to the
// AssistanceProxy.
#pragma once

#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <string>

#include "assistance_proxy.h"

#include "relay_limits.h"
#include "negotiation.h"
#include "relay_session.h"
#include "room_name.h"
#include "routes.h"
#include "server_state.h"
#include "ws_handshake.h"

namespace mirl::server {

/// A plain-text answer that closes or keeps the connection as asked.
http::response<http::string_body> text_response(http::status status, unsigned version, bool keep_alive,
                                                std::string body);

// Stream is TlsStream or a plain Beast stream, and kTls picks the steps that differ at compile
// time. Requests are handled one at a time: on_write() starts the next read only after an answer
// has gone out, so the parsers and the assistance call belong to a single request. Every pending
// operation holds a shared pointer to the session, which ends once no operation or callback holds
// it any more.
template <class Stream>
class HttpSession final : public Connection, public std::enable_shared_from_this<HttpSession<Stream>> {
  static constexpr bool kTls = std::is_same_v<Stream, TlsStream>;

 public:
  HttpSession(tcp::socket&& socket, std::shared_ptr<ServerState> state, ClientAddress peer, AddressLimits::Slot slot)
      : Connection(state), stream_(make_stream(std::move(socket), *state)), peer_(peer), slot_(std::move(slot)) {
    trusted_peer_ = state_->is_trusted_proxy(peer_);
  }

  void run() {
    // Start on the connection's own executor, as every later step runs there.
    asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
      if constexpr (kTls)
        self->do_handshake();
      else
        self->do_read();
    });
  }

  void shutdown() override {
    // After the hand-off stream_ has been moved from and belongs to the RelaySession, so it must
    // not be touched here.
    if (handed_off_) return;
    // Idle between requests: end now. Mid-answer: end after it.
    if (reading_) {
      error_code ignored;
      beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
      beast::get_lowest_layer(stream_).cancel();
    }
    // Read by send(), which drops keep-alive, by on_write(), which closes instead of reading on,
    // and by on_upgraded(), which then starts no relay.
    close_after_write_ = true;
  }

 private:
  static Stream make_stream(tcp::socket&& socket, ServerState& state) {
    if constexpr (kTls)
      return Stream(std::move(socket), *state.tls);
    else
      return Stream(std::move(socket));
  }

  void do_handshake() {
    // Bounds the handshake, so a client that connects and stays silent does not hold the
    // connection open.
    beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
    stream_.async_handshake(ssl::stream_base::server,
                            beast::bind_front_handler(&HttpSession::on_handshake, this->shared_from_this()));
  }

  void on_handshake(error_code ec) {
    if (ec) return;  // not TLS, or a client that gave up: nothing to answer
    do_read();
  }

  void do_read() {
    // A parser serves one message, so each request gets a new one. buffer_ is kept, since it may
    // already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(kMaxRequestHeaderBytes);
    // A declared length is weighed with the header: no request body here is ever larger.
    parser_->body_limit(AssistanceProxy::kMaxRequestBody);
    beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
    // Stays true until the whole request is in, body included, so shutdown() ends a half-sent
    // request as it ends an idle connection.
    reading_ = true;
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&HttpSession::on_header, this->shared_from_this()));
  }

  // Assistance POSTs carry a bounded body; every other request is read whole
  // as before, and one that carries a body is refused.
  void on_header(error_code ec, std::size_t) {
    // Header failures join the body failures in on_read(), which picks the refusal for both.
    if (ec) return on_read(ec, 0);
    const auto& head = parser_->get();
    if (state_->assistance && head.method() == http::verb::post && route_of(path_of(head.target())) == Route::assistance) {
      // The new parser takes over the header already read and goes on with a string body. Beast
      // allows this change only before any of the body has been parsed, which is why the header is
      // read on its own first.
      body_parser_.emplace(std::move(*parser_));
      parser_.reset();
      return http::async_read(stream_, buffer_, *body_parser_,
                              beast::bind_front_handler(&HttpSession::on_assistance_body, this->shared_from_this()));
    }
    http::async_read(stream_, buffer_, *parser_, beast::bind_front_handler(&HttpSession::on_read, this->shared_from_this()));
  }

  void on_assistance_body(error_code ec, std::size_t) {
    reading_ = false;
    if (ec == http::error::body_limit)
      return send(text_response(http::status::payload_too_large, 11, false, "Request too large\n"));
    if (ec) {
      // Beast's HTTP errors share one category, and end_of_stream only serves to name it. A
      // malformed or cut-off body is answered with 400; a timeout or a reset belongs to another
      // category and just ends the session.
      if (ec.category() == make_error_code(http::error::end_of_stream).category())
        return send(text_response(http::status::bad_request, 11, false, "Bad request\n"));
      return;
    }
    http::request<http::string_body> req = body_parser_->release();
    body_parser_.reset();
    // A shutdown may have come while this request was being read; its answer is then the last on
    // the connection.
    if (close_after_write_) req.keep_alive(false);
    std::string body = std::move(req.body());
    answer_assistance(req, std::move(body));
  }

  void on_read(error_code ec, std::size_t) {
    reading_ = false;
    // The client closed between two requests, so there is nothing to answer and this side closes
    // too.
    if (ec == http::error::end_of_stream) return do_eof();
    if (ec) {
      // A request too large or malformed gets a plain refusal; a timeout or a reset gets nothing.
      if (ec.category() == make_error_code(http::error::end_of_stream).category())
        return send(text_response(ec == http::error::header_limit ? http::status::request_header_fields_too_large
                                  : ec == http::error::body_limit ? http::status::payload_too_large
                                                                  : http::status::bad_request,
                                  11, false, "Bad request\n"));
      return;
    }
    http::request<http::empty_body> req = parser_->release();
    parser_.reset();
    if (close_after_write_) req.keep_alive(false);
    // Refuses targets such as "*" or a full URL, so the routing below works on paths that begin
    // with a slash.
    if (req.target().empty() || req.target().front() != '/')
      return send(text_response(http::status::bad_request, req.version(), false, "Bad request target\n"));
    // Upgrades leave here, so the relay route in answer() meets only ordinary requests and can
    // tell them 426.
    if (websocket::is_upgrade(req)) return upgrade(std::move(req));
    answer(std::move(req));
  }

  void answer(http::request<http::empty_body>&& req) {
    std::string_view path = path_of(req.target());
    bool head = req.method() == http::verb::head;
    // Comes before the GET and HEAD check because the proxy decides the methods of its own paths.
    // Assistance POSTs went through on_assistance_body(), so the body is empty here.
    if (state_->assistance && route_of(path) == Route::assistance) return answer_assistance(req, {});
    if (req.method() != http::verb::get && !head) {
      auto res = text_response(http::status::method_not_allowed, req.version(), req.keep_alive(),
                               "Method not allowed\n");
      res.set(http::field::allow, "GET, HEAD");
      return send(std::move(res));
    }
    switch (route_of(path)) {
      case Route::health:
        // While draining, the health answer is a 503 that also closes the connection; files are
        // still served.
        return send(state_->draining
                        ? text_response(http::status::service_unavailable, req.version(), false, "draining\n")
                        : text_response(http::status::ok, req.version(), req.keep_alive(), "ok\n"),
                    head);
      case Route::metrics: {
        auto res = text_response(http::status::ok, req.version(), req.keep_alive(), render_metrics(state_->metrics));
        // set() replaces the plain type that text_response() put in.
        res.set(http::field::content_type, "text/plain; version=0.0.4; charset=utf-8");
        return send(std::move(res), head);
      }
      case Route::relay: {
        auto res = text_response(http::status::upgrade_required, req.version(), req.keep_alive(),
                                 "This address takes WebSocket connections only\n");
        res.set(http::field::upgrade, "websocket");
        return send(std::move(res), head);
      }
      case Route::assistance: {
        // Assistance is not offered here: the page is told so in the contract's own words,
        // which a browser does not report as a failed load.
        if (path != "/assistance/connection")
          return send(text_response(http::status::not_found, req.version(), req.keep_alive(), "Not found\n"), head);
        auto res = text_response(http::status::ok, req.version(), req.keep_alive(), "{\"available\":false}");
        res.set(http::field::content_type, "application/json");
        res.set(http::field::cache_control, "no-store");
        return send(std::move(res), head);
      }
      case Route::file:
        return answer_file(req, path, head);
    }
  }

  template <class Body>
  void answer_assistance(const http::request<Body>& req, std::string body) {
    // The fields are copied into strings of their own, because the request is gone by the time the
    // program answers. A missing Origin or token stays an empty optional, so the proxy can tell it
    // from an empty value.
    PageRequest page;
    page.method = req.method();
    page.path = std::string(path_of(req.target()));
    page.host = std::string(req[http::field::host]);
    if (req.find(http::field::origin) != req.end()) page.origin = std::string(req[http::field::origin]);
    page.content_type = std::string(req[http::field::content_type]);
    if (auto csrf = req.find("x-mirl-assistance"); csrf != req.end()) page.csrf = std::string(csrf->value());
    page.body = std::move(body);
    unsigned version = req.version();
    bool keep_alive = req.keep_alive();
    // handle() may answer before it returns. send_assistance() then runs inside this call with
    // assistance_call_ still empty, and the null result keeps the finished request from being
    // stored and watched.
    auto call = state_->assistance->handle(std::move(page), [self = this->shared_from_this(), version, keep_alive](PageAnswer answer) {
      self->send_assistance(std::move(answer), version, keep_alive);
    });
    if (!call) return;
    assistance_call_ = std::move(call);
    watch_client();
  }

  // While the program works, a page that goes away is noticed: its call is abandoned.
  void watch_client() {
    // Waits on the socket itself and reads nothing, so the stream's request deadline does not
    // apply while the program works.
    beast::get_lowest_layer(stream_).socket().async_wait(
        tcp::socket::wait_read, [self = this->shared_from_this()](error_code ec) { self->on_client_readable(ec); });
  }

  void on_client_readable(error_code ec) {
    // send_assistance() cancels this wait; a handler that was already queued finds
    // assistance_call_ empty and stops here as well.
    if (ec || !assistance_call_) return;
    auto& socket = beast::get_lowest_layer(stream_).socket();
    char byte;
    // MSG_PEEK leaves the byte in place for the next read, and MSG_DONTWAIT keeps the event loop
    // from blocking. Zero means the client has closed its sending side; like a reset, it leads to
    // the abandon below.
    ssize_t n = ::recv(socket.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    // More bytes (a pipelined request, a TLS record) mean the page is still there.
    if (n > 0) return;
    // A wake-up without data says nothing about the client, so the wait starts again.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return watch_client();
    auto call = std::move(assistance_call_);
    assistance_call_.reset();
    // abandon() drops the callback, so no answer will be written, and the socket is closed here
    // because on_write() will not get to do it.
    call->abandon();
    error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  }

  void send_assistance(PageAnswer answer, unsigned version, bool keep_alive) {
    // Set only when the answer came after handle() returned. The wait on the socket is ended
    // before the answer goes out, or it would wake up for the client's next request.
    if (assistance_call_) {
      assistance_call_.reset();
      error_code ignored;
      beast::get_lowest_layer(stream_).socket().cancel(ignored);
    }
    // The read's deadline may have passed while the program worked: the answer gets one of its own.
    beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
    http::response<http::string_body> res{static_cast<http::status>(answer.status), version};
    res.set(http::field::cache_control, "no-store");
    res.set("X-Content-Type-Options", "nosniff");
    if (!answer.body.empty()) res.set(http::field::content_type, "application/json");
    res.body() = std::move(answer.body);
    res.keep_alive(keep_alive);
    res.prepare_payload();
    send(std::move(res));
  }

  void answer_file(const http::request<http::empty_body>& req, std::string_view path, bool head) {
    const StaticFile* file = state_->web ? state_->web->find(path) : nullptr;
    if (!file) return send(text_response(http::status::not_found, req.version(), req.keep_alive(), "Not found\n"), head);
    // One etag stands for both the plain and the Brotli form, so this check can come before the
    // encoding is chosen.
    if (etag_matches(req[http::field::if_none_match], file->etag)) {
      http::response<http::empty_body> res{http::status::not_modified, req.version()};
      for (const auto& [name, value] : file->headers) res.set(name, value);
      res.keep_alive(req.keep_alive());
      return send(std::move(res));
    }
    // A file without a Brotli form has an empty string there and is sent plain, whatever the
    // client accepts.
    bool br = !file->brotli.empty() && accepts_brotli(req[http::field::accept_encoding]);
    const std::string& body = br ? file->brotli : file->body;
    if (head) {
      http::response<http::empty_body> res{http::status::ok, req.version()};
      for (const auto& [name, value] : file->headers) res.set(name, value);
      if (br) res.set(http::field::content_encoding, "br");
      // The length is set by hand to that of the body a GET would get in the same encoding: 900
      // for a file of 3000 bytes whose Brotli form has 900.
      res.content_length(body.size());
      res.keep_alive(req.keep_alive());
      return send(std::move(res));
    }
    http::response<http::span_body<const char>> res{http::status::ok, req.version()};
    for (const auto& [name, value] : file->headers) res.set(name, value);
    if (br) res.set(http::field::content_encoding, "br");
    // The span points at the stored bytes and copies nothing, so the file must stay in place until
    // the write has ended.
    res.body() = http::span_body<const char>::value_type(body.data(), body.size());
    res.prepare_payload();
    res.keep_alive(req.keep_alive());
    send(std::move(res));
  }

  void upgrade(http::request<http::empty_body>&& req) {
    ServerState& s = *state_;
    auto room = relay_room_of(req.target());
    // Each refusal is counted and closes the connection. A 429 also names a wait of ten seconds,
    // and a 426 the WebSocket version to use.
    auto refuse = [&](http::status status, std::string text) {
      ++s.metrics.refused_upgrades;
      auto res = text_response(status, req.version(), false, std::move(text));
      if (status == http::status::too_many_requests) res.set(http::field::retry_after, "10");
      if (status == http::status::upgrade_required) res.set(http::field::sec_websocket_version, "13");
      send(std::move(res));
    };
    if (!room) {
      if (route_of(path_of(req.target())) == Route::relay) return refuse(http::status::bad_request, "Bad room\n");
      return refuse(http::status::not_found, "Not found\n");
    }
    UpgradeCheck check = check_upgrade(req);
    // The unknown status stands for no refusal; check.accept then goes into the 101.
    if (check.refusal != http::status::unknown) return refuse(check.refusal, "Bad WebSocket upgrade\n");
    if (s.draining) return refuse(http::status::service_unavailable, "Draining\n");
    ClientAddress client = peer_;
    // The slot the connection was given at its start goes with the upgrade. For a trusted proxy it
    // is replaced below by one under the named client's key.
    AddressLimits::Slot slot = std::move(slot_);
    if (trusted_peer_) {
      // Behind a trusted proxy the limits count the client it names, not the proxy.
      std::string_view forwarded;
      // The last header of that name wins, and forwarded_client() takes the last entry in it: "A,
      // B" followed by "C, D" gives D. When that entry is no address, the limits count the proxy
      // itself.
      for (const auto& field : req)
        if (beast::iequals(field.name_string(), "X-Forwarded-For")) forwarded = field.value();
      if (auto named = forwarded_client(forwarded)) client = *named;
      slot = s.limits.acquire(limit_key(client));
      if (!slot) return refuse(http::status::too_many_requests, "Too many connections from this address\n");
    }
    // The slot bounds how many connections are open at once; this bounds how quickly new ones may
    // come.
    if (!s.limits.allow_connect(limit_key(client), std::chrono::steady_clock::now()))
      return refuse(http::status::too_many_requests, "Too many new connections from this address\n");
    // Zero means no limit. With a limit of 2, a room that holds two connections refuses the third.
    if (s.options.max_room_connections && s.rooms.size_of(*room) >= s.options.max_room_connections)
      return refuse(http::status::service_unavailable, "Room full\n");
    // Kept in members, because this function returns before the 101 has been written and
    // on_upgraded() needs both.
    upgrade_room_ = std::string(*room);
    upgrade_slot_ = std::move(slot);
    auto res = std::make_shared<http::response<http::empty_body>>(switching_protocols(req, check.accept));
    http::async_write(stream_, *res, [self = this->shared_from_this(), res](error_code ec, std::size_t) {
      self->on_upgraded(ec);
    });
  }

  // The 101 is out: from here on the connection speaks WebSocket frames.
  void on_upgraded(error_code ec) {
    if (ec || close_after_write_) return;
    // Whatever the client sent after its request already belongs to the frames.
    std::string early = beast::buffers_to_string(buffer_.data());
    buffer_.consume(buffer_.size());
    // The request deadline would otherwise end a relay that is meant to stay open.
    beast::get_lowest_layer(stream_).expires_never();
    // TLS state cannot be parted from its stream, so the whole stream moves; a plain connection
    // hands over just its socket.
    if constexpr (kTls) {
      auto r = std::make_shared<RelaySession<TlsStream>>(std::move(stream_), state_, std::move(upgrade_room_),
                                                         std::move(upgrade_slot_), std::move(early));
      handed_off_ = true;
      forget();
      r->run();
    } else {
      auto r = std::make_shared<RelaySession<tcp::socket>>(stream_.release_socket(), state_, std::move(upgrade_room_),
                                                           std::move(upgrade_slot_), std::move(early));
      handed_off_ = true;
      forget();
      r->run();
    }
  }

  template <class Body>
  void send(http::response<Body>&& res, bool head = false) {
    if (close_after_write_) res.keep_alive(false);
    if constexpr (std::is_same_v<Body, http::string_body>) {
      if (head) {
        // Same headers, no body: the length stays that of the body left out.
        http::response<http::empty_body> bare{res.result(), res.version()};
        for (const auto& field : res) bare.set(field.name_string(), field.value());
        bare.keep_alive(res.keep_alive());
        // The second pass has an empty body type and head false, so it goes straight on to the
        // write.
        return send(std::move(bare));
      }
    }
    // async_write() only refers to the message, so the handler shares its ownership until the
    // write is done.
    auto sp = std::make_shared<http::response<Body>>(std::move(res));
    bool close = sp->need_eof();
    http::async_write(stream_, *sp,
                      [self = this->shared_from_this(), sp, close](error_code ec, std::size_t) {
                        self->on_write(close, ec);
                      });
  }

  void on_write(bool close, error_code ec) {
    // After a failed write no answer can reach the client, so nothing more is started and the
    // session ends.
    if (ec) return;
    if (close || close_after_write_) return do_eof();
    do_read();
  }

  void do_eof() {
    if constexpr (kTls) {
      // The TLS closing exchange needs the peer's part, so it gets a deadline too. A plain
      // connection closes only its sending side, which lets the client still read the last answer.
      beast::get_lowest_layer(stream_).expires_after(kRequestTimeout);
      stream_.async_shutdown([self = this->shared_from_this()](error_code) {});
    } else {
      error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }
  }

  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::empty_body>> parser_;
  std::optional<http::request_parser<http::string_body>> body_parser_;
  // Set only while an answer is awaited from the proxy; empty, it tells the late handlers that
  // there is nothing left to abandon.
  std::shared_ptr<PageCall> assistance_call_;
  ClientAddress peer_;
  AddressLimits::Slot slot_;
  bool trusted_peer_ = false;
  bool reading_ = false;
  bool close_after_write_ = false;
  bool handed_off_ = false;
  std::string upgrade_room_;
  AddressLimits::Slot upgrade_slot_;
};

}  // namespace mirl::server
