// One relay connection: reads binary frames and hands them to the room;
// writes what the room hands it, through a bounded queue.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "relay_limits.h"
#include "redis_bridge.h"
#include "server_state.h"
#include "token_bucket.h"

namespace mirl::server {

template <class NextLayer>
class RelaySession final : public RelayPeer,
                           public Connection,
                           public std::enable_shared_from_this<RelaySession<NextLayer>> {
  using clock = std::chrono::steady_clock;

 public:
  RelaySession(NextLayer&& stream, std::shared_ptr<ServerState> state, std::string room, AddressLimits::Slot slot)
      : Connection(std::move(state)), ws_(std::move(stream)), room_(std::move(room)), slot_(std::move(slot)) {
    const Options& o = state_->options;
    auto now = clock::now();
    // Ten seconds of allowance may come at once, and always at least one largest frame.
    if (o.frames_per_second) frames_ = TokenBucket(o.frames_per_second, 10.0 * o.frames_per_second, now);
    if (o.bytes_per_second)
      bytes_ = TokenBucket(static_cast<double>(o.bytes_per_second),
                           std::max(10.0 * static_cast<double>(o.bytes_per_second), double(kMaxFrameBytes)), now);
  }

  ~RelaySession() override { leave(); }

  /// Answers the upgrade request and starts relaying.
  void run(http::request<http::empty_body> req) {
    ws_.set_option(websocket::stream_base::timeout{kUpgradeTimeout, state_->options.idle_timeout, true});
    ws_.set_option(websocket::stream_base::decorator(
        [](websocket::response_type& res) { res.erase(http::field::server); }));
    ws_.read_message_max(kMaxFrameBytes);
    ws_.auto_fragment(false);
    ws_.binary(true);
    do_accept(std::move(req));
  }

  void deliver(const FramePtr& frame) override {
    if (!open_ || closing_) return;
    std::size_t size = frame->bytes.size();
    if (queue_.size() >= kSendQueueMaxFrames || queued_bytes_ + size > kSendQueueMaxBytes) {
      ++state_->metrics.slow_reader_drops;
      drop();
      return;
    }
    queue_.push_back(frame);
    queued_bytes_ += size;
    state_->metrics.queued_bytes += size;
    if (!writing_) do_write();
  }

  void shutdown() override {
    draining_ = true;
    if (!open_) {
      drop();
      return;
    }
    if (!writing_ && queue_.empty()) do_close(websocket::close_code::going_away);
  }

  void check_stall(clock::time_point now) override {
    if (writing_ && !closing_ && now - write_started_ > kWriteStallTimeout) {
      ++state_->metrics.slow_reader_drops;
      drop();
    }
  }

 private:
  void do_accept(http::request<http::empty_body> req) {
    ws_.async_accept(req, beast::bind_front_handler(&RelaySession::on_accept, this->shared_from_this()));
  }

  void on_accept(error_code ec) {
    if (ec) {
      ++state_->metrics.refused_upgrades;
      return;
    }
    open_ = true;
    joined_ = true;
    state_->rooms.join(room_, this);
    ++state_->metrics.relay_connections;
    if (state_->draining) {
      shutdown();
      return;
    }
    do_read();
  }

  void do_read() {
    ws_.async_read(buffer_, beast::bind_front_handler(&RelaySession::on_read, this->shared_from_this()));
  }

  void on_read(error_code ec, std::size_t bytes) {
    if (ec) {
      // Beast has already answered a protocol violation (oversized frame,
      // bad opcode, unmasked frame…) with a close frame; only count it.
      if (ec != websocket::error::closed && ec.category() == make_error_code(websocket::error::closed).category())
        ++state_->metrics.protocol_closes;
      finish();
      return;
    }
    if (!ws_.got_binary()) {
      // Pages send sealed bytes only: text is a client that is not ours.
      ++state_->metrics.protocol_closes;
      buffer_.clear();
      do_close(websocket::close_code::unknown_data);
      return;
    }
    auto frame = std::make_shared<Frame>();
    frame->bytes = beast::buffers_to_string(buffer_.data());
    buffer_.clear();
    // Give back a large read buffer rather than keep 2 MiB per quiet connection.
    if (buffer_.capacity() > 65536) buffer_.shrink_to_fit();
    ++state_->metrics.frames_in;
    state_->metrics.bytes_in += bytes;
    FramePtr shared = std::move(frame);
    state_->rooms.broadcast(room_, this, shared);
    if (state_->redis) state_->redis->publish(room_, shared);

    auto now = clock::now();
    auto wait = std::max(frames_.take(1, now), bytes_.take(static_cast<double>(bytes), now));
    if (wait <= clock::duration::zero()) {
      do_read();
      return;
    }
    // Over its rate: stop reading for a while, so the sender slows down by
    // itself instead of being cut off.
    if (!throttle_) throttle_.emplace(ws_.get_executor());
    throttle_->expires_after(wait);
    throttle_->async_wait([self = this->shared_from_this()](error_code e) {
      if (!e && !self->closing_) self->do_read();
    });
  }

  void do_write() {
    writing_ = true;
    write_started_ = clock::now();
    in_flight_ = std::move(queue_.front());
    queue_.pop_front();
    ws_.async_write(asio::buffer(in_flight_->bytes),
                    beast::bind_front_handler(&RelaySession::on_write, this->shared_from_this()));
  }

  void on_write(error_code ec, std::size_t bytes) {
    writing_ = false;
    std::size_t size = in_flight_->bytes.size();
    in_flight_.reset();
    queued_bytes_ -= size;
    state_->metrics.queued_bytes -= size;
    if (ec) {
      finish();
      return;
    }
    ++state_->metrics.frames_out;
    state_->metrics.bytes_out += bytes;
    if (closing_) return;
    if (!queue_.empty())
      do_write();
    else if (draining_)
      do_close(websocket::close_code::going_away);
  }

  void do_close(websocket::close_code code) {
    if (closing_) return;
    closing_ = true;
    leave();
    ws_.async_close(code, beast::bind_front_handler(&RelaySession::on_close, this->shared_from_this()));
  }

  void on_close(error_code) { finish(); }

  // Cut the connection at once: the peer is not reading, or time is up.
  void drop() {
    closing_ = true;
    leave();
    release_queue();
    error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
  }

  // The connection is over: nothing more goes to it.
  void finish() {
    closing_ = true;
    leave();
    release_queue();
    if (throttle_) throttle_->cancel();
  }

  // Frees what waits; the frame being written stays until its write ends.
  void release_queue() {
    std::size_t waiting = 0;
    for (const FramePtr& f : queue_) waiting += f->bytes.size();
    queue_.clear();
    queued_bytes_ -= waiting;
    state_->metrics.queued_bytes -= waiting;
  }

  void leave() {
    if (!joined_) return;
    joined_ = false;
    state_->rooms.leave(room_, this);
    --state_->metrics.relay_connections;
  }

  websocket::stream<NextLayer> ws_;
  std::string room_;
  AddressLimits::Slot slot_;
  beast::flat_buffer buffer_;
  std::deque<FramePtr> queue_;  // waiting frames, bounded by kSendQueueMaxFrames / kSendQueueMaxBytes
  FramePtr in_flight_;
  std::size_t queued_bytes_ = 0;
  TokenBucket frames_, bytes_;
  std::optional<asio::steady_timer> throttle_;
  clock::time_point write_started_{};
  bool open_ = false;
  bool joined_ = false;
  bool writing_ = false;
  bool closing_ = false;
  bool draining_ = false;
};

}  // namespace mirl::server
