/*
 * Relays room frames between nodes over two Redis connections, because a connection in subscribe
 * mode cannot also send PUBLISH. Local frames leave through the publisher under a byte budget, and
 * messages on the subscriber are filtered and broadcast to the local rooms. When either link
 * fails, both are stopped and started again after a delay, and the subscriptions are rebuilt from
 * the current room names. A periodic PING on the publisher finds dead connections. The state is
 * not locked, so calls and callbacks must not run concurrently.
 */
#include "redis_bridge.h"

#include <hiredis/async.h>
#include <hiredis/hiredis.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "relay_limits.h"
#include "log.h"

namespace mirl::server {
namespace {

// Publish callbacks carry their payload size in the private pointer.
void* size_token(std::size_t n) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(n)); }
std::size_t size_of_token(void* p) { return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(p)); }

RedisBridge* bridge_of(redisAsyncContext*, void* privdata) { return static_cast<RedisBridge*>(privdata); }

}  // namespace

// The links are built from the member `url_`, declared before them, because the parameter has been
// moved from by then.
RedisBridge::RedisBridge(asio::any_io_executor executor, RedisUrl url, Rooms& rooms, Metrics& metrics)
    : executor_(executor),
      url_(std::move(url)),
      rooms_(rooms),
      metrics_(metrics),
      publisher_(executor, url_, *this),
      subscriber_(executor, url_, *this),
      retry_(executor),
      ping_timer_(executor) {
  // A short read counts as failure too: a partly filled id could equal another node's, and each
  // would then discard the other's frames as its own.
  if (getrandom(node_.data(), node_.size(), 0) != static_cast<ssize_t>(node_.size()))
    throw std::runtime_error("no random bytes for the node id");
  metrics_.redis_configured = true;
}

// Stopping here, while the members still exist, matters because closing a connection runs its
// outstanding callbacks, and those are handed this object.
RedisBridge::~RedisBridge() { stop(); }

// Also the retry path. `was_up_` and `reported_down_` are left alone, so an outage is logged once
// however many attempts it takes.
void RedisBridge::start() {
  stopped_ = false;
  restarting_ = false;
  ping_outstanding_ = false;
  publisher_.start();
  subscriber_.start();
}

// `stopped_` is set first so a retry or ping handler already queued does nothing when it runs.
void RedisBridge::stop() {
  stopped_ = true;
  retry_.cancel();
  ping_timer_.cancel();
  publisher_.stop();
  subscriber_.stop();
  metrics_.redis_up = false;
}

void RedisBridge::link_ready(RedisLink& link) {
  // A new connection has no subscriptions, so all current rooms are sent, including those opened
  // while the link was away.
  if (&link == &subscriber_) subscribe(rooms_.names(), "SUBSCRIBE");
  if (&link == &publisher_) {
    // Must be clear before ping(), which would read a set flag as a lost answer and take both
    // links down.
    ping_outstanding_ = false;
    ping();
  }
  if (publisher_.ready() && subscriber_.ready()) {
    metrics_.redis_up = true;
    if (!was_up_ || reported_down_) log_line("Redis reached at " + describe(url_));
    was_up_ = true;
    reported_down_ = false;
  }
}

void RedisBridge::link_down(RedisLink&) {
  if (stopped_ || restarting_) return;
  if (!reported_down_) {
    log_line("Redis unreachable at " + describe(url_) + "; rooms keep working on this node alone");
    reported_down_ = true;
  }
  restart_later();
}

// Both links go down and come back together, so a node is never half-joined
// (publishing into a deployment whose frames it no longer receives).
void RedisBridge::restart_later() {
  restarting_ = true;
  metrics_.redis_up = false;
  ping_timer_.cancel();
  publisher_.stop();
  subscriber_.stop();
  // Callbacks of the stopped publisher find no listener and subtract nothing, so the budget has to
  // be reset here.
  pending_bytes_ = 0;
  retry_.expires_after(kRedisRetryDelay);
  retry_.async_wait([this, alive = std::weak_ptr<int>(life_)](error_code ec) {
    // Cancelling a timer does not recall a handler that is already queued. `alive` is tested
    // before `stopped_`, which is a member and may be gone.
    if (ec || alive.expired() || stopped_) return;
    start();
  });
}

// Sends one PING per period and checks the previous one at the next tick, so a silent connection
// is given up after one full kRedisTimeout.
void RedisBridge::ping() {
  redisAsyncContext* ac = publisher_.context();
  if (!ac) return;
  if (ping_outstanding_) {
    // No answer within a whole period: the connection is dead even if TCP has not noticed.
    link_down(publisher_);
    return;
  }
  ping_outstanding_ = true;
  redisAsyncCommand(ac, &RedisBridge::on_pong, this, "PING");
  ping_timer_.expires_after(kRedisTimeout);
  ping_timer_.async_wait([this, alive = std::weak_ptr<int>(life_)](error_code ec) {
    if (ec || alive.expired() || stopped_ || restarting_) return;
    ping();
  });
}

void RedisBridge::on_pong(redisAsyncContext* ac, void* reply, void* privdata) {
  RedisBridge* self = bridge_of(ac, privdata);
  // Even an error reply proves the connection is alive. A null reply means it is closing, so the
  // flag stays set.
  if (reply) self->ping_outstanding_ = false;
}

void RedisBridge::publish(std::string_view room, const FramePtr& frame) {
  redisAsyncContext* ac = publisher_.context();
  std::size_t size = frame->size();
  // The subscriber must be ready too, or this node would send to others without hearing them. The
  // budget is tested before queuing, so a slow Redis costs dropped frames rather than growing
  // memory.
  if (!ac || !subscriber_.ready() || pending_bytes_ + size > kRedisPendingMaxBytes) {
    ++metrics_.redis_drops;
    return;
  }
  std::string command = publish_command(room, node_, frame->payload());
  if (redisAsyncFormattedCommand(ac, &RedisBridge::on_published, size_token(size), command.data(), command.size()) !=
      REDIS_OK) {
    ++metrics_.redis_drops;
    return;
  }
  // Counted after hiredis accepted the command, with the same size the token carries, so
  // on_published takes back exactly what was added.
  pending_bytes_ += size;
  ++metrics_.redis_frames_out;
}

void RedisBridge::on_published(redisAsyncContext* ac, void*, void* privdata) {
  RedisLink::Listener* listener = RedisLink::listener_of(ac);
  if (!listener) return;  // the link is being stopped; the count starts again with it
  auto* self = static_cast<RedisBridge*>(listener);
  std::size_t size = size_of_token(privdata);
  // The clamp keeps the unsigned count from wrapping below zero, which would make publish() drop
  // every frame.
  self->pending_bytes_ -= std::min(size, self->pending_bytes_);
}

// If the subscriber is not ready, the room needs no record here: link_ready subscribes whatever
// rooms exist by then.
void RedisBridge::room_opened(std::string_view room) {
  if (subscriber_.ready()) subscribe({std::string(room)}, "SUBSCRIBE");
}

void RedisBridge::room_closed(std::string_view room) {
  if (subscriber_.ready()) subscribe({std::string(room)}, "UNSUBSCRIBE");
}

// Splits the list into commands of at most kRedisSubscribeBatch channels; with a batch of 100, 250
// rooms would take three. An empty list sends nothing, which matters because UNSUBSCRIBE without
// arguments leaves every channel.
void RedisBridge::subscribe(const std::vector<std::string>& rooms, const char* command) {
  redisAsyncContext* ac = subscriber_.context();
  if (!ac) return;
  for (std::size_t start = 0; start < rooms.size(); start += kRedisSubscribeBatch) {
    std::size_t end = std::min(rooms.size(), start + kRedisSubscribeBatch);
    std::vector<std::string> channels;
    channels.reserve(end - start);
    for (std::size_t i = start; i < end; ++i) channels.push_back(channel_of(rooms[i]));
    std::vector<const char*> argv{command};
    std::vector<std::size_t> lens{std::strlen(command)};
    // Pointers are taken once `channels` is complete, since growing it could move the strings.
    // hiredis copies the arguments into its own buffer, so the vectors may end with this pass.
    for (const auto& c : channels) {
      argv.push_back(c.data());
      lens.push_back(c.size());
    }
    redisAsyncCommandArgv(ac, &RedisBridge::on_subscriber_reply, this, static_cast<int>(argv.size()), argv.data(),
                          lens.data());
  }
}

// hiredis calls this for confirmations and for each message. A null reply or a confirmation yields
// no frame and is ignored.
void RedisBridge::on_subscriber_reply(redisAsyncContext* ac, void* r, void* privdata) {
  RedisBridge* self = bridge_of(ac, privdata);
  auto event = classify_reply(static_cast<redisReply*>(r));
  auto relayed = relayed_frame(event, self->node_);
  if (!relayed) return;
  ++self->metrics_.redis_frames_in;
  self->rooms_.broadcast(relayed->room, nullptr, make_binary_frame(relayed->frame));
}

}  // namespace mirl::server
