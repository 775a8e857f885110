// One asynchronous Redis connection, driven by the event loop.
#pragma once

#include <memory>
#include <string>

#include "net.h"
#include "redis_url.h"

struct redisAsyncContext;

namespace mirl::server {

/// Resolves, connects and authenticates one connection; says when it is
/// ready and when it went down. It never retries by itself: the owner
/// decides (both connections of a bridge come back together).
class RedisLink {
 public:
  class Listener {
   public:
    virtual void link_ready(RedisLink& link) = 0;
    /// Called at most once per start(), posted, never from inside a Redis callback.
    virtual void link_down(RedisLink& link) = 0;

   protected:
    ~Listener() = default;
  };

  RedisLink(asio::any_io_executor executor, RedisUrl url, Listener& listener);
  RedisLink(const RedisLink&) = delete;
  RedisLink& operator=(const RedisLink&) = delete;
  ~RedisLink();

  /// One attempt to come up; ends in link_ready or link_down.
  void start();
  /// Closes the connection; replies still awaited are answered with null.
  void stop();
  bool ready() const { return ready_; }
  /// The listener of the link a context belongs to; null once the link let go of it.
  static Listener* listener_of(const redisAsyncContext* ac);
  /// The hiredis context, only while ready.
  redisAsyncContext* context() const { return ready_ ? ac_ : nullptr; }

 private:
  struct Events;
  static void on_connect(const redisAsyncContext* ac, int status);
  static void on_disconnect(const redisAsyncContext* ac, int status);
  static void on_auth(redisAsyncContext* ac, void* reply, void* privdata);

  void on_resolve(unsigned attempt, error_code ec, tcp::resolver::results_type results);
  void became_ready();
  void fail();

  asio::any_io_executor executor_;
  RedisUrl url_;
  Listener& listener_;
  tcp::resolver resolver_;
  asio::steady_timer timer_;
  redisAsyncContext* ac_ = nullptr;
  std::shared_ptr<Events> events_;
  unsigned attempt_ = 0;
  bool ready_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  // Handlers still queued when the link goes check this before touching it.
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace mirl::server
