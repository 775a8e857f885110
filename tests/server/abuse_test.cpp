// What an outsider can throw at a node: a crowd of idle connections, a
// reader that never reads, garbage. The node stays up, its memory stays
// bounded and the other rooms keep flowing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "relay_limits.h"
#include "support.h"

namespace mirl::server {
namespace {
using namespace testing;

constexpr int kIdle = 5000;

// The test holds one end of every connection, so it needs as many descriptors as the server.
bool raise_own_limit(rlim_t wanted) {
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  if (limit.rlim_cur >= wanted) return true;
  if (limit.rlim_max < wanted) return false;
  limit.rlim_cur = wanted;
  return setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

TEST(Abuse, IdleCrowdDeafReaderAndGarbageLeaveOtherRoomsFlowing) {
  if (!raise_own_limit(kIdle + 512)) GTEST_SKIP() << "the hard limit of open files is below " << kIdle + 512;
  ServerProcess server({"--max-connections-per-address", "0", "--connects-per-minute", "0", "--idle-timeout", "600",
                        "--frames-per-second", "0", "--bytes-per-second", "0"});
  const long base_kib = server.rss_kib();

  std::vector<int> idle;
  idle.reserve(kIdle);
  // Upgrades go out in waves, so the crowd gathers in well under a second.
  for (int wave = 0; wave < kIdle; wave += 500) {
    for (int i = wave; i < wave + 500; ++i) {
      int fd = start_relay_upgrade(server.port(), room(1000 + i / 10));
      ASSERT_GE(fd, 0) << "idle connection " << i;
      idle.push_back(fd);
    }
    for (int i = wave; i < wave + 500; ++i) ASSERT_TRUE(finish_relay_upgrade(idle[i])) << "idle connection " << i;
  }
  ASSERT_TRUE(eventually([&] { return metric(server.port(), "mirl_relay_connections") == kIdle; }));
  const long crowd_kib = server.rss_kib();
  ::testing::Test::RecordProperty("idle_connection_bytes", std::to_string((crowd_kib - base_kib) * 1024 / kIdle));
  // Not a target, a bound: a crowd of idle connections must not cost megabytes each.
  EXPECT_LT(crowd_kib - base_kib, kIdle * 64L) << "KiB for " << kIdle << " idle connections";

  WsClient live1(server.port(), "/relay/" + room(1)), live2(server.port(), "/relay/" + room(1));
  live1.send("crowded");
  ASSERT_TRUE(live2.read_until("crowded"));

  // A member that never reads, in a room where another sends as fast as it can.
  int deaf = open_idle_relay(server.port(), room(2));
  ASSERT_GE(deaf, 0);
  int small = 4096;
  setsockopt(deaf, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  WsClient flooder(server.port(), "/relay/" + room(2)), listener(server.port(), "/relay/" + room(2));
  const std::string big(1024 * 1024, 'f');
  long peak_kib = 0;
  for (int i = 0; i < 64; ++i) {
    flooder.send(big);
    ASSERT_EQ(listener.read(), std::optional<std::string>(big)) << "frame " << i;
    if (i % 8 == 0) {
      live1.send("tick" + std::to_string(i));
      ASSERT_TRUE(live2.read_until("tick" + std::to_string(i))) << "another room stalls behind the deaf reader";
      peak_kib = std::max(peak_kib, server.rss_kib());
    }
  }
  EXPECT_TRUE(eventually([&] { return metric(server.port(), "mirl_slow_reader_drops_total") == 1; }));
  EXPECT_FALSE(flooder.closed()) << "the sender is not punished for the deaf reader";
  EXPECT_LT(peak_kib - crowd_kib, 128L * 1024) << "KiB held for one deaf reader";
  EXPECT_LT(metric(server.port(), "mirl_queued_bytes"), static_cast<long>(kSendQueueMaxBytes));

  // Garbage from every side, then a text frame in the live room: only the offenders go.
  std::vector<int> junk_fds;
  for (int i = 0; i < 50; ++i) {
    std::string junk(200 + i * 37, static_cast<char>(i * 7));
    junk_fds.push_back(
        send_raw(server.port(), i % 2 ? junk : "GET /relay/" + junk + " HTTP/1.1\r\nUpgrade: websocket\r\n\r\n"));
  }
  WsClient texter(server.port(), "/relay/" + room(1));
  texter.send("not sealed", false);
  EXPECT_TRUE(texter.wait_closed());
  live2.send("after the garbage");
  EXPECT_TRUE(live1.read_until("after the garbage"));

  for (int fd : junk_fds) ::close(fd);
  for (int fd : idle) ::close(fd);
  ::close(deaf);
  EXPECT_TRUE(eventually([&] { return metric(server.port(), "mirl_relay_connections") == 4; }));
  EXPECT_EQ(metric(server.port(), "mirl_rooms"), 2);
  EXPECT_EQ(status_of(raw_exchange(server.port(), "GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")), 200);
}

}  // namespace
}  // namespace mirl::server
