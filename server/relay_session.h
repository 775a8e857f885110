// One relay connection after its handshake: reads client frames and hands
// binary messages to the room; writes what the room hands it, several
// frames per write, through a bounded queue.
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame_queue.h"
#include "redis_bridge.h"
#include "relay_limits.h"
#include "server_state.h"
#include "token_bucket.h"
#include "ws_frames.h"

namespace mirl::server {

/// Bytes read from one connection before the others get their turn.
inline constexpr std::size_t kReadBudgetBytes = 256 * 1024;
/// Frames and bytes gathered into one write.
inline constexpr std::size_t kWriteGatherFrames = 64;
inline constexpr std::size_t kWriteGatherBytes = 1024 * 1024;
/// Control frames (pongs above all) waiting to be sent.
inline constexpr std::size_t kControlQueueMax = 16;
/// Time a peer has to answer our close frame.
inline constexpr std::chrono::seconds kCloseTimeout{5};

/// `Stream` is a plain tcp::socket or a TLS stream.
template <class Stream>
class RelaySession final : public RelayPeer,
                           public Connection,
                           public std::enable_shared_from_this<RelaySession<Stream>> {
  using clock = std::chrono::steady_clock;
  static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

 public:
  /// `early` holds bytes the client sent right after its upgrade request.
  RelaySession(Stream&& stream, std::shared_ptr<ServerState> state, std::string room, AddressLimits::Slot slot,
               std::string early)
      : Connection(std::move(state)),
        stream_(std::move(stream)),
        room_(std::move(room)),
        slot_(std::move(slot)),
        reader_(kMaxFrameBytes) {
    pending_.assign(early.begin(), early.end());
    const Options& o = state_->options;
    auto now = clock::now();
    // Ten seconds of allowance may come at once, and always at least one largest frame.
    if (o.frames_per_second) frames_ = TokenBucket(o.frames_per_second, 10.0 * o.frames_per_second, now);
    if (o.bytes_per_second)
      bytes_ = TokenBucket(static_cast<double>(o.bytes_per_second),
                           std::max(10.0 * static_cast<double>(o.bytes_per_second), double(kMaxFrameBytes)), now);
    last_heard_ = now;
  }

  ~RelaySession() override { leave(); }

  void run() {
    joined_ = true;
    state_->rooms.join(room_, this);
    ++state_->metrics.relay_connections;
    if constexpr (!kTls) {
      error_code ignored;
      stream_.non_blocking(true, ignored);
    }
    // Bytes that came with the upgrade request are read first.
    if (!pending_.empty() && !consume()) return;
    if (!throttled_) do_read();
    if (state_->draining) shutdown();
  }

  void deliver(const FramePtr& frame) override {
    if (closing_ || dropped_) return;
    std::size_t size = frame->wire.size();
    if (data_.size() >= kSendQueueMaxFrames || queued_bytes_ + size > kSendQueueMaxBytes) {
      ++state_->metrics.slow_reader_drops;
      drop();
      return;
    }
    data_.push(frame);
    queued_bytes_ += size;
    state_->metrics.queued_bytes += size;
    if (!writing_) do_write();
  }

  void shutdown() override {
    // What waits is sent first, then "going away".
    if (closing_ || dropped_) return;
    send_close(ws::kGoingAway, true);
  }

  void check_stall(clock::time_point now) override {
    if (dropped_) return;
    if (writing_ && now - write_started_ > kWriteStallTimeout) {
      ++state_->metrics.slow_reader_drops;
      return drop();
    }
    if (closing_ && now > close_deadline_) return drop();
    // Pages answer pings by themselves; a peer that stays silent through
    // one is gone.
    auto silent = now - last_heard_;
    if (silent > state_->options.idle_timeout) return drop();
    if (!pinged_ && silent > state_->options.idle_timeout / 2 && !closing_) {
      pinged_ = true;
      control_.push(ping_frame());
      if (!writing_) do_write();
    }
  }

 private:
  static const FramePtr& ping_frame() {
    static const FramePtr f = make_control_frame(ws::encode(ws::Opcode::ping, {}));
    return f;
  }

  tcp::socket& raw_socket() {
    if constexpr (kTls)
      return beast::get_lowest_layer(stream_).socket();
    else
      return stream_;
  }

  // ---- reading ----

  void do_read() {
    if (reading_ || dropped_ || close_received_ || failed_) return;
    reading_ = true;
    if constexpr (kTls) {
      std::size_t at = pending_.size();
      pending_.resize(at + kTlsReadBytes);
      stream_.async_read_some(asio::buffer(pending_.data() + at, kTlsReadBytes),
                              [self = this->shared_from_this(), at](error_code ec, std::size_t n) {
                                self->pending_.resize(at + n);
                                self->on_read(ec, n);
                              });
    } else {
      // Wait for readability rather than read into a buffer of our own: an
      // idle connection then holds no read buffer at all.
      stream_.async_wait(tcp::socket::wait_read, [self = this->shared_from_this()](error_code ec) {
        self->on_readable(ec);
      });
    }
  }

  void on_readable(error_code ec) {
    reading_ = false;
    if (ec) return finish();
    static thread_local std::vector<char> scratch(64 * 1024);
    std::size_t total = 0;
    while (total < kReadBudgetBytes) {
      error_code e;
      std::size_t n;
      if (pending_.empty()) {
        n = stream_.read_some(asio::buffer(scratch), e);
        if (!e && n) {
          total += n;
          if (!consume_from(scratch.data(), n) || throttled_) return;
          continue;
        }
      } else {
        std::size_t at = pending_.size();
        pending_.resize(at + scratch.size());
        n = stream_.read_some(asio::buffer(pending_.data() + at, scratch.size()), e);
        pending_.resize(at + (e ? 0 : n));
        if (!e && n) {
          total += n;
          if (!consume() || throttled_) return;
          continue;
        }
      }
      if (e == asio::error::would_block || e == asio::error::try_again) break;
      return finish();  // closed or broken
    }
    if (!throttled_) do_read();
  }

  void on_read(error_code ec, std::size_t) {
    reading_ = false;
    if (ec) return finish();
    if (!consume()) return;
    if (!throttled_) do_read();
  }

  // Parses `pending_`; keeps what is not a whole frame yet. False once the connection is over.
  bool consume() {
    std::size_t used = 0;
    bool ok = parse(pending_.data(), pending_.size(), used);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
    if (pending_.capacity() > 256 * 1024 && pending_.size() < 64 * 1024) pending_.shrink_to_fit();
    return ok;
  }

  // Parses bytes read into the shared scratch space; keeps the rest.
  bool consume_from(char* data, std::size_t n) {
    std::size_t used = 0;
    bool ok = parse(data, n, used);
    if (used < n) pending_.assign(data + used, data + n);
    return ok;
  }

  // Hands every whole frame of `data` on; `used` says how far it got.
  bool parse(char* data, std::size_t n, std::size_t& used) {
    last_heard_ = clock::now();
    pinged_ = false;
    while (!failed_ && !close_received_ && !throttled_) {
      ws::Step step = reader_.next(data + used, n - used);
      if (step.kind == ws::Step::more) break;
      used += step.used;
      switch (step.kind) {
        case ws::Step::message:
          if (step.text) {
            // Pages send sealed bytes only: text is a client that is not ours.
            ++state_->metrics.protocol_closes;
            fail(ws::kUnsupportedData);
            return false;
          }
          if (!closing_) relay(step.payload);
          break;
        case ws::Step::ping:
          if (!closing_) {
            // A peer that pings without reading the pongs is a reader that does not read.
            if (control_.size() >= kControlQueueMax) {
              ++state_->metrics.slow_reader_drops;
              drop();
              return false;
            }
            control_.push(make_control_frame(ws::encode(ws::Opcode::pong, step.payload)));
            if (!writing_) do_write();
          }
          break;
        case ws::Step::close:
          close_received_ = true;
          if (closing_) {
            if (!writing_) finish();
          } else {
            send_close(step.code == ws::kNoStatus ? ws::kNoStatus : step.code, false);
          }
          return false;
        case ws::Step::fail:
          ++state_->metrics.protocol_closes;
          fail(step.code);
          return false;
        default:
          break;
      }
    }
    // When throttled, the rest waits unparsed until the sender's allowance is back.
    return !dropped_;
  }

  void relay(std::string_view payload) {
    FramePtr frame = make_binary_frame(payload);
    ++state_->metrics.frames_in;
    state_->metrics.bytes_in += payload.size();
    state_->rooms.broadcast(room_, this, frame);
    if (state_->redis) state_->redis->publish(room_, frame);
    auto now = clock::now();
    auto wait = std::max(frames_.take(1, now), bytes_.take(static_cast<double>(payload.size()), now));
    if (wait <= clock::duration::zero()) return;
    // Over its rate: stop reading for a while, so the sender slows down by
    // itself instead of being cut off.
    throttled_ = true;
    if (!throttle_) throttle_.emplace(stream_.get_executor());
    throttle_->expires_after(wait);
    throttle_->async_wait([self = this->shared_from_this()](error_code e) {
      self->throttled_ = false;
      if (e || self->dropped_) return;
      if (!self->pending_.empty() && !self->consume()) return;
      if (!self->throttled_) self->do_read();
    });
  }

  // ---- writing ----

  void do_write() {
    if (writing_ || dropped_) return;
    gather_.clear();
    gathered_control_ = gathered_data_ = 0;
    std::size_t bytes = 0;
    for (; gathered_control_ < control_.size(); ++gathered_control_) {
      gather_.push_back(asio::buffer(control_.at(gathered_control_)->wire));
      bytes += control_.at(gathered_control_)->wire.size();
    }
    for (; gathered_data_ < data_.size() && gathered_data_ < kWriteGatherFrames && bytes < kWriteGatherBytes;
         ++gathered_data_) {
      gather_.push_back(asio::buffer(data_.at(gathered_data_)->wire));
      bytes += data_.at(gathered_data_)->wire.size();
    }
    if (gather_.empty()) {
      after_writes();
      return;
    }
    writing_ = true;
    gathered_count_ = gathered_data_;
    write_started_ = clock::now();
    asio::async_write(stream_, gather_, [self = this->shared_from_this()](error_code ec, std::size_t) {
      self->on_write(ec);
    });
  }

  void on_write(error_code ec) {
    writing_ = false;
    std::size_t payload = 0, wire = 0;
    for (std::size_t i = 0; i < gathered_data_; ++i) {
      payload += data_.at(i)->size();
      wire += data_.at(i)->wire.size();
    }
    control_.pop(gathered_control_);
    data_.pop(gathered_data_);
    gathered_control_ = gathered_data_ = 0;
    queued_bytes_ -= wire;
    state_->metrics.queued_bytes -= wire;
    if (ec || dropped_) return drop();
    state_->metrics.frames_out += gathered_count_;
    state_->metrics.bytes_out += payload;
    if (!control_.empty() || !data_.empty()) return do_write();
    after_writes();
  }

  // Everything queued is out: a close that waited for it goes now.
  void after_writes() {
    if (close_after_data_) {
      close_after_data_ = false;
      control_.push(make_control_frame(ws::encode_close(close_code_)));
      close_written_pending_ = true;
      return do_write();
    }
    if (close_written_pending_) {
      close_written_pending_ = false;
      close_written_ = true;
    }
    if (close_written_ && (close_received_ || failed_)) finish();
  }

  // ---- closing ----

  void send_close(std::uint16_t code, bool after_data) {
    if (closing_) return;
    closing_ = true;
    close_code_ = code;
    close_deadline_ = clock::now() + kCloseTimeout;
    leave();
    if (after_data) {
      close_after_data_ = true;
      if (!writing_) do_write();
      return;
    }
    release_queue();
    control_.push(make_control_frame(ws::encode_close(code)));
    close_written_pending_ = true;
    if (!writing_) do_write();
  }

  // The peer broke the rules: say why, then hang up without waiting.
  void fail(std::uint16_t code) {
    failed_ = true;
    send_close(code, false);
  }

  // Cut the connection at once: the peer is not reading, or time is up.
  // Frames of a write in progress stay until that write ends.
  void drop() {
    if (!dropped_) {
      dropped_ = true;
      closing_ = true;
      leave();
      if (throttle_) throttle_->cancel();
      error_code ignored;
      raw_socket().close(ignored);
    }
    if (!writing_) {
      release_queue();
      control_.clear();
    }
  }

  // The connection is over.
  void finish() { drop(); }

  void release_queue() {
    std::size_t keep = writing_ ? gathered_data_ : 0;
    std::size_t freed = 0;
    for (std::size_t i = keep; i < data_.size(); ++i) freed += data_.at(i)->wire.size();
    data_.keep_first(keep);
    queued_bytes_ -= freed;
    state_->metrics.queued_bytes -= freed;
  }

  void leave() {
    if (!joined_) return;
    joined_ = false;
    state_->rooms.leave(room_, this);
    --state_->metrics.relay_connections;
  }

  static constexpr std::size_t kTlsReadBytes = 16 * 1024;

  Stream stream_;
  std::string room_;
  AddressLimits::Slot slot_;
  ws::FrameReader reader_;
  std::vector<char> pending_;  // bytes read but not yet a whole frame
  FrameQueue data_;            // waiting frames, bounded by kSendQueueMaxFrames / kSendQueueMaxBytes
  FrameQueue control_;         // pongs, pings and the close: they go before data
  std::vector<asio::const_buffer> gather_;
  std::size_t gathered_control_ = 0, gathered_data_ = 0, gathered_count_ = 0;
  std::size_t queued_bytes_ = 0;
  TokenBucket frames_, bytes_;
  std::optional<asio::steady_timer> throttle_;
  clock::time_point write_started_{}, last_heard_{}, close_deadline_{};
  std::uint16_t close_code_ = 0;
  bool joined_ = false, reading_ = false, writing_ = false, throttled_ = false, pinged_ = false;
  bool closing_ = false, close_after_data_ = false, close_written_pending_ = false, close_written_ = false;
  bool close_received_ = false, failed_ = false, dropped_ = false;
};

}  // namespace mirl::server
