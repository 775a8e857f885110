/*
 * Brings up one hiredis connection on the Asio loop and reports its state to a listener. start()
 * resolves the name, on_resolve opens the socket and installs the event hooks, on_connect
 * authenticates if there is a password, and became_ready announces the link; failures on the way
 * meet in fail(). Handlers can outlive the attempt that queued them, so they compare `attempt_`
 * and check `life_` before acting. Nothing is locked: the link and its executor's handlers must
 * run one at a time.
 */
#include "redis_link.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include "pubsub.h"
#include "relay_limits.h"
#include "log.h"

namespace mirl::server {

// The bridge between hiredis's event hooks and Asio: hiredis says when it
// wants to read or write, Asio says when the socket is ready.
struct RedisLink::Events : std::enable_shared_from_this<RedisLink::Events> {
  explicit Events(asio::any_io_executor ex) : descriptor(ex) {}

  asio::posix::stream_descriptor descriptor;
  redisAsyncContext* ac = nullptr;  // null once hiredis cleaned up
  // What hiredis currently asks for, as opposed to the `_waiting` flags below, which tell whether
  // an Asio wait is already pending. Keeping them apart prevents two waits for the same direction.
  bool want_read = false, want_write = false;
  bool read_waiting = false, write_waiting = false;

  // An Asio wait fires once, so the handler arms the next one itself. The captured `self` keeps
  // this object alive until the handler has run.
  void arm_read() {
    if (read_waiting || !want_read || !ac) return;
    read_waiting = true;
    descriptor.async_wait(asio::posix::descriptor_base::wait_read, [self = shared_from_this()](error_code ec) {
      self->read_waiting = false;
      if (ec || !self->ac || !self->want_read) return;
      redisAsyncHandleRead(self->ac);  // may free the context: cleanup clears `ac`
      self->arm_read();
    });
  }

  // hiredis withdraws `want_write` once its output buffer is empty, which ends the re-arming.
  // Without that test a writable but idle socket would wake the loop endlessly.
  void arm_write() {
    if (write_waiting || !want_write || !ac) return;
    write_waiting = true;
    descriptor.async_wait(asio::posix::descriptor_base::wait_write, [self = shared_from_this()](error_code ec) {
      self->write_waiting = false;
      if (ec || !self->ac || !self->want_write) return;
      redisAsyncHandleWrite(self->ac);
      self->arm_write();
    });
  }

  static Events& of(void* p) { return *static_cast<Events*>(p); }
  static void add_read(void* p) {
    of(p).want_read = true;
    of(p).arm_read();
  }
  // A pending wait is left in place; its handler sees the cleared flag and returns without
  // reading.
  static void del_read(void* p) { of(p).want_read = false; }
  static void add_write(void* p) {
    of(p).want_write = true;
    of(p).arm_write();
  }
  static void del_write(void* p) { of(p).want_write = false; }
  // hiredis calls this while tearing down the context. Releasing the descriptor cancels pending
  // waits, and their handlers then stop on the error or the null `ac`. Resetting `self_ref` must
  // stay last, as it can destroy `e`.
  static void cleanup(void* p) {
    Events& e = of(p);
    e.ac = nullptr;
    e.want_read = e.want_write = false;
    // hiredis closes the socket itself; Asio only lets go of it.
    if (e.descriptor.is_open()) e.descriptor.release();
    // The hook held the last plain pointer; the pending waits hold the rest.
    e.self_ref.reset();
  }

  std::shared_ptr<Events> self_ref;  // keeps the object while hiredis points at it
};

RedisLink::RedisLink(asio::any_io_executor executor, RedisUrl url, Listener& listener)
    : executor_(executor), url_(std::move(url)), listener_(listener), resolver_(executor), timer_(executor) {}

RedisLink::~RedisLink() { stop(); }

// on_resolve stores the link in `ac->data` and stop() clears it, so callbacks run during the
// teardown get null here.
RedisLink::Listener* RedisLink::listener_of(const redisAsyncContext* ac) {
  auto* self = ac ? static_cast<RedisLink*>(ac->data) : nullptr;
  return self ? &self->listener_ : nullptr;
}

// stop() drops any earlier attempt but sets `stopping_`, so the flags are cleared after it. On a
// new link stop() makes `attempt_` 1 and this makes it 2; handlers holding 2 are stale after the
// next stop().
void RedisLink::start() {
  stop();
  stopping_ = false;
  failed_ = false;
  unsigned attempt = ++attempt_;
  // hiredis resolves names with a blocking call; resolve here so the loop never waits on DNS.
  std::weak_ptr<int> alive = life_;
  resolver_.async_resolve(url_.host, std::to_string(url_.port),
                          [this, alive, attempt](error_code ec, tcp::resolver::results_type results) {
                            if (alive.expired()) return;
                            on_resolve(attempt, ec, std::move(results));
                          });
  // One deadline covers name lookup, connect and AUTH together, since it is cancelled only by
  // readiness, failure or stop().
  timer_.expires_after(kRedisTimeout);
  timer_.async_wait([this, alive, attempt](error_code ec) {
    if (ec || alive.expired() || attempt != attempt_ || ready_) return;
    fail();
  });
}

void RedisLink::on_resolve(unsigned attempt, error_code ec, tcp::resolver::results_type results) {
  // `failed_` is needed besides the number: when the timer fails an attempt, `attempt_` stays the
  // same and a late lookup result would still open a connection.
  if (attempt != attempt_ || stopping_ || failed_) return;
  if (ec || results.empty()) {
    fail();
    return;
  }
  // The first address is the one tried. Passing it in numeric form leaves hiredis no name to look
  // up.
  tcp::endpoint endpoint = results.begin()->endpoint();
  redisAsyncContext* ac = redisAsyncConnect(endpoint.address().to_string().c_str(), endpoint.port());
  // hiredis can return a context that carries an error; it still has to be freed.
  if (!ac || ac->err) {
    if (ac) redisAsyncFree(ac);
    fail();
    return;
  }
  // Every reply is built by the bounded builders, before the first byte is read.
  ac->c.reader->fn = bounded_reply_functions();
  auto events = std::make_shared<Events>(executor_);
  events->ac = ac;
  // A deliberate ownership cycle, because hiredis holds just a plain pointer. The cleanup hook
  // breaks it.
  events->self_ref = events;
  error_code assign_error;
  events->descriptor.assign(ac->c.fd, assign_error);
  if (assign_error) {
    // The cleanup hook is not installed yet, so the cycle must be broken by hand or the object
    // would leak.
    events->self_ref.reset();
    redisAsyncFree(ac);
    fail();
    return;
  }
  ac->ev.data = events.get();
  ac->ev.addRead = &Events::add_read;
  ac->ev.delRead = &Events::del_read;
  ac->ev.addWrite = &Events::add_write;
  ac->ev.delWrite = &Events::del_write;
  ac->ev.cleanup = &Events::cleanup;
  ac->data = this;
  ac_ = ac;
  events_ = events;
  redisAsyncSetDisconnectCallback(ac, &RedisLink::on_disconnect);
  // Setting the connect callback arms the first write, which tells when connect(2) ended.
  redisAsyncSetConnectCallback(ac, &RedisLink::on_connect);
  events->add_read(events.get());
}

void RedisLink::on_connect(const redisAsyncContext* cac, int status) {
  auto* self = static_cast<RedisLink*>(cac->data);
  if (!self || self->stopping_) return;
  if (status != REDIS_OK) {
    self->ac_ = nullptr;  // hiredis frees it once this returns
    self->fail();
    return;
  }
  auto* ac = const_cast<redisAsyncContext*>(cac);
  redisEnableKeepAlive(&ac->c);
  if (self->url_.password.empty()) {
    self->became_ready();
    return;
  }
  // `%b` takes a pointer and a size, so decoded credentials with spaces or zero bytes arrive
  // unchanged.
  if (self->url_.user.empty())
    redisAsyncCommand(ac, &RedisLink::on_auth, self, "AUTH %b", self->url_.password.data(), self->url_.password.size());
  else
    redisAsyncCommand(ac, &RedisLink::on_auth, self, "AUTH %b %b", self->url_.user.data(), self->url_.user.size(),
                      self->url_.password.data(), self->url_.password.size());
}

void RedisLink::on_auth(redisAsyncContext* ac, void* r, void* privdata) {
  auto* self = static_cast<RedisLink*>(privdata);
  auto* reply = static_cast<redisReply*>(r);
  // A null reply means the connection closed before answering; that path reports the failure
  // itself.
  if (!reply || self->stopping_ || ac != self->ac_) return;
  if (reply->type == REDIS_REPLY_ERROR) {
    log_line("Redis refused the credentials of the --redis address");
    // The disconnect leads to on_disconnect, which calls fail(), so it is not called here.
    redisAsyncDisconnect(ac);
    return;
  }
  self->became_ready();
}

void RedisLink::on_disconnect(const redisAsyncContext* cac, int) {
  auto* self = static_cast<RedisLink*>(cac->data);
  if (!self) return;
  // hiredis frees the context after this callback; forgetting it keeps stop() from freeing it
  // twice.
  self->ac_ = nullptr;
  self->ready_ = false;
  if (!self->stopping_) self->fail();
}

// `ready_` is set before the listener is told, because the listener asks for context() inside
// link_ready.
void RedisLink::became_ready() {
  ready_ = true;
  timer_.cancel();
  listener_.link_ready(*this);
}

// Marks the link unusable at once but posts the notice, since the listener may answer by freeing
// the context hiredis is still working in. The context itself, if any, stays until stop(). A stop
// or restart before the notice runs makes it void.
void RedisLink::fail() {
  if (failed_ || stopping_) return;
  failed_ = true;
  ready_ = false;
  timer_.cancel();
  asio::post(executor_, [this, alive = std::weak_ptr<int>(life_), attempt = attempt_] {
    if (!alive.expired() && attempt == attempt_ && !stopping_) listener_.link_down(*this);
  });
}

// The flags, `ac_` and `ac->data` are changed before redisAsyncFree because it runs the
// outstanding callbacks, which must find the link already gone. Calling it again is harmless:
// `ac_` is null by then.
void RedisLink::stop() {
  stopping_ = true;
  ready_ = false;
  timer_.cancel();
  resolver_.cancel();
  ++attempt_;
  if (ac_) {
    redisAsyncContext* ac = ac_;
    ac_ = nullptr;
    ac->data = nullptr;
    redisAsyncFree(ac);
  }
  events_.reset();
}

}  // namespace mirl::server
