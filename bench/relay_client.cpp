// Load for the relay benchmarks: rooms of WebSocket connections that send
// 1 KB binary frames to one another, measuring what arrives and how late.
// The same client drives mirl-server and the plain Node relay, so the
// figures differ only by the relay.
//
//   relay_client fanout --nodes 127.0.0.1:8080[,127.0.0.1:8081] [--rooms 100 --per-room 10
//                --size 1024 --rate 0 --window 4 --warmup 2 --duration 10 --threads 4]
//     --rate 0: closed loop, each sender keeps --window frames in flight
//               (a frame is done once every other member of its room has it);
//     --rate R: each connection sends R frames per second.
//     Prints one JSON line.
//   relay_client idle --nodes HOST:PORT --count 5000 [--tls]
//     Opens that many connections, answers pings, prints "ready", and holds
//     them until its standard input closes.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net.h"

using namespace mirl::server;
using clock_type = std::chrono::steady_clock;

namespace {

// Defaults for both modes. A rate of 0 selects the closed loop, the only case in which window
// matters; count and tls are read in idle mode alone.
struct Config {
  std::string mode;
  std::vector<tcp::endpoint> nodes;
  int rooms = 100, per_room = 10, window = 4, threads = 4, count = 5000;
  std::size_t size = 1024;
  double rate = 0, warmup = 2, duration = 10;
  bool tls = false;
};

// Steady time, so clock adjustments cannot distort a latency. The stamps compare only because
// sender and receiver live in the same process.
std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

// Log-linear latency histogram in microseconds: 64 steps per power of two.
struct Histogram {
  static constexpr int kSub = 64, kPowers = 26;
  std::array<std::uint64_t, kSub * kPowers> counts{};
  // Values below 64 get a bucket each; above that, the shift leaves the top six bits, so buckets
  // widen with the value. Example: 1000 us gives v = 1001, msb 9, shift 4, 1001 >> 4 = 62, index
  // 256 + 62 - 32 = 286.
  void add(std::int64_t us) {
    if (us < 0) us = 0;
    // The added 1 keeps v above zero, for which __builtin_clzll is undefined; value_of takes it
    // off again.
    std::uint64_t v = static_cast<std::uint64_t>(us) + 1;
    int msb = 63 - __builtin_clzll(v);
    int shift = std::max(0, msb - 5);
    // With a shift the top bits run from 32 to 63, so 32 is subtracted to start each group at its
    // own multiple of 64. Values too large for the table land in the last bucket.
    int index = std::min(kSub * kPowers - 1, (shift << 6) + static_cast<int>(v >> shift) - (shift ? 32 : 0));
    ++counts[index];
  }
  // Inverse of the index in add, giving the lower edge of the bucket. Index 286 has shift 4 and
  // low 30, so (30 + 32) * 16 - 1 = 991 us stands for the 1000 us sample.
  static double value_of(int index) {
    int shift = index >> 6, low = index & 63;
    double v = shift ? double((low + 32)) * double(1ull << shift) : double(low);
    return v - 1;
  }
  // Walks the buckets until the running count passes p of the total: with 200 samples and p = 0.5
  // it stops at the bucket holding the 101st. An empty histogram gives 0.
  double percentile(double p) const {
    std::uint64_t total = 0;
    for (auto c : counts) total += c;
    if (!total) return 0;
    std::uint64_t want = static_cast<std::uint64_t>(p * double(total)), seen = 0;
    for (int i = 0; i < int(counts.size()); ++i) {
      seen += counts[i];
      if (seen > want) return value_of(i);
    }
    return value_of(int(counts.size()) - 1);
  }
};

struct Shared {
  Config cfg;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  // Indexed by sender * window + seq % window: sender 12 with seq 9 and a window of 4 uses slot
  // 49.
  std::unique_ptr<std::atomic<int>[]> acks;  // per sender and window slot: deliveries of the frame in that slot
  std::atomic<bool> measuring{false};
  std::atomic<std::int64_t> measure_from{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> connected{0}, failed{0};
  // Plain, not atomic: each loop thread writes only the element at its own index, so adding a
  // thread means adding an element here and in the two counters below.
  std::vector<Histogram> histograms;  // one per thread
  std::vector<std::uint64_t> delivered, sent;  // per thread, counted while measuring
};

// One member of a room. Its queue, timer and stream belong to the thread that runs its io_context;
// calls from elsewhere are posted there. Handlers hold a shared pointer, which keeps the object
// alive while an operation is pending.
class Conn : public std::enable_shared_from_this<Conn> {
 public:
  Conn(Shared& s, int id, int thread)
      : s_(s), id_(id), thread_(thread), ws_(*s.loops[thread]), timer_(*s.loops[thread]) {}

  // Connects, then shakes hands, then starts reading. Each attempt raises either connected or
  // failed, and run_fanout waits on their sum. It must run on the connection's own loop.
  void start(const tcp::endpoint& ep, int room) {
    // Targets are padded to 50 characters, 7 for the prefix and 43 for the name: room 12 gives the
    // 17 characters of /relay/bench00012 and 33 times x. Members of a room get the same target,
    // which is how they meet.
    char target[64];
    std::snprintf(target, sizeof target, "/relay/bench%05d", room);
    target_ = target;
    while (target_.size() < 7 + 43) target_ += 'x';
    beast::get_lowest_layer(ws_).async_connect(ep, [self = shared_from_this()](error_code ec) {
      if (ec) return self->fail();
      // Without this, small writes could be held back to be merged, and that wait would show up as
      // relay latency.
      beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true));
      self->ws_.async_handshake("127.0.0.1", self->target_, [self](error_code e) {
        if (e) return self->fail();
        self->ws_.binary(true);
        self->ws_.read_message_max(8 * 1024 * 1024);
        ++self->s_.connected;
        self->do_read();
      });
    });
  }

  void begin_sending() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      if (self->s_.cfg.rate > 0) {
        // Spread the first sends over one period, so the load is even.
        auto period = std::chrono::duration<double>(1.0 / self->s_.cfg.rate);
        // The offset comes from the id: at 10 frames per second, connection 499 starts 499/997 of
        // 100 ms, about 50 ms, into the period.
        self->next_ = clock_type::now() + std::chrono::duration_cast<clock_type::duration>(
                                              period * (double(self->id_ % 997) / 997.0));
        self->tick();
      } else {
        // Fills the window; from then on each completed frame triggers one new send through
        // frame_done, so the number in flight stays the same.
        for (int i = 0; i < self->s_.cfg.window; ++i) self->send_frame();
      }
    });
  }

  // A frame of this sender reached every other member.
  void frame_done() {
    // The caller is the receiving connection, often on another thread. Posting moves the send to
    // the loop that owns outq_, writing_ and seq_.
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      if (!self->s_.stopping) self->send_frame();
    });
  }

  void stop() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
      // Cancelling and closing make pending operations finish with an error, upon which tick,
      // do_read and do_write start nothing new.
      self->timer_.cancel();
      error_code ignored;
      beast::get_lowest_layer(self->ws_).socket().close(ignored);
    });
  }

 private:
  void fail() { ++s_.failed; }

  void tick() {
    if (s_.stopping) return;
    send_frame();
    // Counts on from the previous due time, not from now, so a late tick does not lower the rate;
    // missed ticks follow at once.
    next_ += std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(1.0 / s_.cfg.rate));
    timer_.expires_at(next_);
    timer_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->tick();
    });
  }

  // Builds a frame with its send time in bytes 0 to 7, the sender in 8 to 11 and the sequence
  // number in 12 to 15, in host byte order, and zeros after that. on_frame reads the same layout,
  // so the two must change together.
  void send_frame() {
    auto frame = std::make_shared<std::string>(s_.cfg.size, '\0');
    std::int64_t t = now_ns();
    std::uint32_t sender = static_cast<std::uint32_t>(id_), seq = seq_++;
    std::memcpy(frame->data(), &t, 8);
    std::memcpy(frame->data() + 8, &sender, 4);
    std::memcpy(frame->data() + 12, &seq, 4);
    if (s_.measuring && t >= s_.measure_from) ++s_.sent[thread_];
    outq_.push_back(std::move(frame));
    // Beast permits one write at a time on a stream. If one is running, its handler picks this
    // frame up from the queue.
    if (!writing_) do_write();
  }

  // The frame stays at the front of the queue until the write is over, because the buffer only
  // points into it. After an error nothing more is taken from the queue here.
  void do_write() {
    writing_ = true;
    ws_.async_write(asio::buffer(*outq_.front()), [self = shared_from_this()](error_code ec, std::size_t) {
      self->writing_ = false;
      self->outq_.erase(self->outq_.begin());
      if (ec) return;
      if (!self->outq_.empty()) self->do_write();
    });
  }

  void do_read() {
    // A read is kept pending even when no frame is due, since Beast answers pings only while
    // reading.
    ws_.async_read(buf_, [self = shared_from_this()](error_code ec, std::size_t) {
      if (ec) return;
      self->on_frame();
      self->do_read();
    });
  }

  void on_frame() {
    auto data = buf_.data();
    if (data.size() >= 16) {
      std::int64_t t;
      std::uint32_t sender, seq;
      std::memcpy(&t, static_cast<const char*>(data.data()), 8);
      std::memcpy(&sender, static_cast<const char*>(data.data()) + 8, 4);
      std::memcpy(&seq, static_cast<const char*>(data.data()) + 12, 4);
      // The send time decides: a frame sent during warm-up but arriving later is not counted, so
      // delivered matches sent.
      if (s_.measuring && t >= s_.measure_from) {
        s_.histograms[thread_].add((now_ns() - t) / 1000);
        ++s_.delivered[thread_];
      }
      if (s_.cfg.rate <= 0) {
        // Sequence number 4 reuses the slot of 0 when the window is 4, so the earlier frame has to
        // be complete by then.
        auto& slot = s_.acks[std::size_t(sender) * s_.cfg.window + seq % s_.cfg.window];
        // The last receiver closes the frame: in a room of 10 that is the ninth delivery. The slot
        // is cleared before frame_done, so the next frame counts from zero.
        if (slot.fetch_add(1) + 1 == s_.cfg.per_room - 1) {
          slot.store(0);
          (*all_)[sender]->frame_done();
        }
      }
    }
    // async_read appends to the buffer; emptying it makes the next header start at offset 0.
    buf_.consume(buf_.size());
  }

 public:
  // The list owned by run_fanout, indexed by id, which is also the sender number in a frame. It
  // has to be set before the first frame arrives.
  std::vector<std::shared_ptr<Conn>>* all_ = nullptr;

 private:
  Shared& s_;
  int id_, thread_;
  websocket::stream<beast::tcp_stream> ws_;
  asio::steady_timer timer_;
  beast::flat_buffer buf_;
  std::vector<std::shared_ptr<std::string>> outq_;
  bool writing_ = false;
  std::uint32_t seq_ = 0;
  clock_type::time_point next_{};
  std::string target_;
};

int run_fanout(const Config& cfg) {
  Shared s;
  s.cfg = cfg;
  for (int i = 0; i < cfg.threads; ++i) s.loops.push_back(std::make_unique<asio::io_context>(1));
  int total = cfg.rooms * cfg.per_room;
  s.acks = std::make_unique<std::atomic<int>[]>(std::size_t(total) * cfg.window);
  s.histograms.resize(cfg.threads);
  s.delivered.assign(cfg.threads, 0);
  s.sent.assign(cfg.threads, 0);
  std::vector<std::shared_ptr<Conn>> conns;
  for (int c = 0; c < total; ++c) {
    int room = c / cfg.per_room, member = c % cfg.per_room;
    conns.push_back(std::make_shared<Conn>(s, c, c % cfg.threads));
    conns.back()->all_ = &conns;
  }
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  // Without guards a loop with nothing queued yet would return from run and its thread would end.
  for (auto& l : s.loops) guards.emplace_back(l->get_executor());
  std::vector<std::thread> threads;
  for (auto& l : s.loops) threads.emplace_back([&l] { l->run(); });
  for (int c = 0; c < total; ++c) {
    // With 10 per room, connection 23 is member 3 of room 2.
    int room = c / cfg.per_room, member = c % cfg.per_room;
    asio::post(*s.loops[c % cfg.threads], [&, c, room, member] {
      // Choosing the node by member spreads each room over the nodes: with two of them, even and
      // odd members sit on different ones, so frames have to cross.
      conns[c]->start(cfg.nodes[member % cfg.nodes.size()], room);
    });
  }
  auto deadline = clock_type::now() + std::chrono::seconds(30);
  while (s.connected + s.failed < total && clock_type::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (s.connected != total) {
    std::fprintf(stderr, "connected %d of %d\n", s.connected.load(), total);
    return 1;
  }
  // Give every node time to subscribe its rooms before the first frame.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (auto& c : conns) c->begin_sending();
  std::this_thread::sleep_for(std::chrono::duration<double>(cfg.warmup));
  // Set before measuring, so a thread that sees the flag also sees the cut-off time.
  s.measure_from = now_ns();
  s.measuring = true;
  auto t0 = clock_type::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(cfg.duration));
  s.measuring = false;
  // The measured span is used for the rates, since a sleep may last longer than asked.
  double seconds = std::chrono::duration<double>(clock_type::now() - t0).count();
  s.stopping = true;
  // Frames sent near the end still arrive: wait a moment before reading the counts.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::uint64_t delivered = 0, sent = 0;
  Histogram all;
  for (int t = 0; t < cfg.threads; ++t) {
    delivered += s.delivered[t];
    sent += s.sent[t];
    for (std::size_t i = 0; i < all.counts.size(); ++i) all.counts[i] += s.histograms[t].counts[i];
  }
  for (auto& c : conns) c->stop();
  guards.clear();
  for (auto& l : s.loops) l->stop();
  // Stopping makes run return even with work pending; the threads must be joined before the loops
  // and connections they use are destroyed.
  for (auto& t : threads) t.join();
  // Expected is what a lossless relay would deliver: 1000 frames sent per second in rooms of 10
  // make 9000. Percentiles go from microseconds to milliseconds.
  std::printf(
      "{\"connections\":%d,\"sent_per_s\":%.0f,\"delivered_per_s\":%.0f,\"expected_per_s\":%.0f,"
      "\"p50_ms\":%.2f,\"p99_ms\":%.2f}\n",
      total, double(sent) / seconds, double(delivered) / seconds, double(sent) * (cfg.per_room - 1) / seconds,
      all.percentile(0.50) / 1000.0, all.percentile(0.99) / 1000.0);
  return 0;
}

// A connection that discards what it reads, over a plain or a TLS stream. The pending read is what
// lets Beast answer pings.
template <class Ws>
struct Idle : std::enable_shared_from_this<Idle<Ws>> {
  Ws ws;
  beast::flat_buffer buf;
  template <class... A>
  explicit Idle(A&&... a) : ws(std::forward<A>(a)...) {}
  void read() {
    ws.async_read(buf, [self = this->shared_from_this()](error_code ec, std::size_t) {
      if (!ec) {
        self->buf.clear();
        self->read();
      }
    });
  }
};

int run_idle(const Config& cfg) {
  asio::io_context ioc(1);
  ssl::context tls_ctx(ssl::context::tls_client);
  tls_ctx.set_verify_mode(ssl::verify_none);
  // Each attempt raises done exactly once, at the step where it fails or after the last handshake;
  // ok counts successes alone. The waits below depend on done, so a new exit path has to raise it
  // too.
  std::atomic<int> done{0}, ok{0};
  // The void pointers hold both stream types in one list and still destroy them correctly. They
  // also keep a connection's object after its reading has ended.
  std::vector<std::shared_ptr<void>> held;
  const tcp::endpoint ep = cfg.nodes.front();
  for (int i = 0; i < cfg.count; ++i) {
    // Ten connections share a target: 0 to 9 use idle0, 10 to 19 use idle1.
    std::string target = "/relay/idle" + std::to_string(i / 10);
    while (target.size() < 7 + 43) target += 'x';
    if (cfg.tls) {
      using Ws = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
      auto c = std::make_shared<Idle<Ws>>(ioc, tls_ctx);
      held.push_back(c);
      beast::get_lowest_layer(c->ws).async_connect(ep, [c, target, &done, &ok](error_code ec) {
        if (ec) return void(++done);
        c->ws.next_layer().async_handshake(ssl::stream_base::client, [c, target, &done, &ok](error_code e) {
          if (e) return void(++done);
          c->ws.async_handshake("127.0.0.1", target, [c, &done, &ok](error_code e2) {
            ++done;
            if (e2) return;
            ++ok;
            c->read();
          });
        });
      });
    } else {
      using Ws = websocket::stream<beast::tcp_stream>;
      auto c = std::make_shared<Idle<Ws>>(ioc);
      held.push_back(c);
      beast::get_lowest_layer(c->ws).async_connect(ep, [c, target, &done, &ok](error_code ec) {
        if (ec) return void(++done);
        c->ws.async_handshake("127.0.0.1", target, [c, &done, &ok](error_code e) {
          ++done;
          if (e) return;
          ++ok;
          c->read();
        });
      });
    }
    // Keep the number of handshakes in flight small, like real clients arriving.
    while (i - done > 200) ioc.run_one();
  }
  while (done < cfg.count) ioc.run_one();
  std::printf("ready %d\n", ok.load());
  std::fflush(stdout);
  // From here this thread blocks on standard input, so another one has to run the loop and keep
  // the connections answering.
  std::thread holder([&] { ioc.run(); });
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  ioc.stop();
  holder.join();
  return ok == cfg.count ? 0 : 1;
}

// Hosts must be numeric, as make_address resolves no names and throws on them. The split is at the
// last colon, which leaves the colons of a bare IPv6 address to the host. A trailing comma adds
// nothing.
std::vector<tcp::endpoint> parse_nodes(const std::string& text) {
  std::vector<tcp::endpoint> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::size_t colon = item.rfind(':');
    out.emplace_back(asio::ip::make_address(item.substr(0, colon)),
                     static_cast<unsigned short>(std::stoi(item.substr(colon + 1))));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: relay_client fanout|idle --nodes HOST:PORT[,…] [options]\n");
    return 2;
  }
  Config cfg;
  cfg.mode = argv[1];
  // An option needs a value after it, except --tls, which the second half of the condition lets
  // stand last.
  for (int i = 2; i + 1 < argc || (i < argc && std::string(argv[i]) == "--tls"); ++i) {
    std::string k = argv[i];
    if (k == "--tls") {
      cfg.tls = true;
      continue;
    }
    std::string v = argv[++i];
    if (k == "--nodes") cfg.nodes = parse_nodes(v);
    else if (k == "--rooms") cfg.rooms = std::stoi(v);
    else if (k == "--per-room") cfg.per_room = std::stoi(v);
    else if (k == "--size") cfg.size = std::stoul(v);
    else if (k == "--rate") cfg.rate = std::stod(v);
    else if (k == "--window") cfg.window = std::stoi(v);
    else if (k == "--warmup") cfg.warmup = std::stod(v);
    else if (k == "--duration") cfg.duration = std::stod(v);
    else if (k == "--threads") cfg.threads = std::stoi(v);
    else if (k == "--count") cfg.count = std::stoi(v);
    else {
      std::fprintf(stderr, "unknown option %s\n", k.c_str());
      return 2;
    }
  }
  // The 16 bytes are the header that send_frame writes into each frame.
  if (cfg.nodes.empty() || cfg.size < 16) {
    std::fprintf(stderr, "--nodes is required and --size at least 16\n");
    return 2;
  }
  return cfg.mode == "idle" ? run_idle(cfg) : run_fanout(cfg);
}
