// Rooms that span nodes: frames go out through PUBLISH and come in through
// SUBSCRIBE, one Redis channel per room that has a member on this node.
#pragma once

#include <memory>
#include <string_view>

#include "frame.h"
#include "metrics.h"
#include "net.h"
#include "pubsub.h"
#include "redis_link.h"
#include "redis_url.h"
#include "rooms.h"

namespace mirl::server {

/// The node's side of Redis pub/sub. Without Redis each node keeps serving
/// its own connections; when Redis comes back the links return together and
/// every room is subscribed again. Frames lost meanwhile are made up by the
/// pages themselves, which announce their state at every poll.
class RedisBridge final : public RoomObserver, private RedisLink::Listener {
 public:
  RedisBridge(asio::any_io_executor executor, RedisUrl url, Rooms& rooms, Metrics& metrics);
  ~RedisBridge();

  void start();
  void stop();

  /// Passes a frame of this node to the other nodes; dropped (and counted)
  /// while Redis is away or too far behind.
  void publish(std::string_view room, const FramePtr& frame);

  void room_opened(std::string_view room) override;
  void room_closed(std::string_view room) override;

 private:
  void link_ready(RedisLink& link) override;
  void link_down(RedisLink& link) override;
  void subscribe(const std::vector<std::string>& rooms, const char* command);
  void restart_later();
  void ping();

  static void on_published(struct redisAsyncContext* ac, void* reply, void* privdata);
  static void on_subscriber_reply(struct redisAsyncContext* ac, void* reply, void* privdata);
  static void on_pong(struct redisAsyncContext* ac, void* reply, void* privdata);

  asio::any_io_executor executor_;
  RedisUrl url_;
  Rooms& rooms_;
  Metrics& metrics_;
  NodeId node_{};
  RedisLink publisher_;
  RedisLink subscriber_;
  asio::steady_timer retry_;
  asio::steady_timer ping_timer_;
  std::size_t pending_bytes_ = 0;  // of PUBLISH commands not yet answered, bounded by kRedisPendingMaxBytes
  bool ping_outstanding_ = false;
  bool restarting_ = false;
  bool stopped_ = true;
  bool was_up_ = false;
  bool reported_down_ = false;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace mirl::server
