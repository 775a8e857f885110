// Two nodes of one deployment through a redis-server of the test's own.
#include <gtest/gtest.h>

#include <future>

#include "support.h"

namespace mirl::server {
namespace {
using namespace testing;

// A probe sent again and again until the other side hears one: a new room's
// subscription, or a Redis that came back, takes a moment to be in place.
bool reaches(WsClient& from, WsClient& to, const std::string& tag) {
  for (int i = 0; i < 150; ++i) {
    std::string probe = tag + "-" + std::to_string(i);
    from.send(probe);
    auto got = to.read(100ms);
    while (got && got->rfind(tag + "-", 0) != 0) got = to.read(100ms);
    if (got) return true;
  }
  return false;
}

TEST(TwoNodes, RoomsSpanNodesSurviveARedisOutageAndRejoin) {
  if (!have_redis()) GTEST_SKIP() << "redis-server is not installed";
  RedisProcess redis;
  ServerProcess a({"--redis", redis.url()}), b({"--redis", redis.url()});
  const std::string r = "/relay/" + room(20);
  WsClient a1(a.port(), r), a2(a.port(), r), b1(b.port(), r), b2(b.port(), r);
  ASSERT_TRUE(reaches(a1, b1, "ab"));
  ASSERT_TRUE(reaches(b1, a1, "ba"));

  // Every member on either node gets each frame once, in order; a sender never gets its own back.
  while (a2.read(50ms) || b2.read(50ms) || a1.read(50ms) || b1.read(50ms)) {
  }
  for (int i = 0; i < 50; ++i) a1.send("seq" + std::to_string(i));
  for (WsClient* peer : {&a2, &b1, &b2})
    for (int i = 0; i < 50; ++i) ASSERT_EQ(peer->read(), std::optional<std::string>("seq" + std::to_string(i)));
  b2.send("marker");
  EXPECT_EQ(a1.read(), std::optional<std::string>("marker")) << "nothing echoed back through Redis";
  EXPECT_EQ(metric(a.port(), "mirl_redis_up"), 1);

  redis.kill();
  ASSERT_TRUE(eventually([&] { return metric(a.port(), "mirl_redis_up") == 0; }));
  ASSERT_TRUE(eventually([&] { return metric(b.port(), "mirl_redis_up") == 0; }));
  // Alone, each node keeps serving its own connections.
  a1.send("local-a");
  EXPECT_TRUE(a2.read_until("local-a"));
  b1.send("local-b");
  EXPECT_TRUE(b2.read_until("local-b"));
  // A room opened during the outage is subscribed once Redis is back.
  const std::string t = "/relay/" + room(21);
  WsClient ta(a.port(), t), tb(b.port(), t);

  redis.restart();
  ASSERT_TRUE(eventually([&] { return metric(a.port(), "mirl_redis_up") == 1 && metric(b.port(), "mirl_redis_up") == 1; }));
  EXPECT_TRUE(reaches(a1, b1, "again-ab"));
  EXPECT_TRUE(reaches(b2, a2, "again-ba"));
  EXPECT_TRUE(reaches(ta, tb, "new-room"));
  EXPECT_GT(metric(a.port(), "mirl_redis_drops_total"), 0) << "frames of the outage are counted, not queued";
  // Both drain cleanly, Redis links included, while their clients answer the close.
  auto exit_a = std::async(std::launch::async, [&] { return a.terminate(); });
  auto exit_b = std::async(std::launch::async, [&] { return b.terminate(); });
  for (WsClient* c : {&a1, &a2, &b1, &b2, &ta, &tb}) EXPECT_TRUE(c->wait_closed());
  EXPECT_EQ(exit_a.get(), 0);
  EXPECT_EQ(exit_b.get(), 0);
}

TEST(TwoNodes, ANodeStartsWhileRedisIsAwayAndJoinsLater) {
  if (!have_redis()) GTEST_SKIP() << "redis-server is not installed";
  std::uint16_t port = free_port();
  ServerProcess a({"--redis", "redis://127.0.0.1:" + std::to_string(port)});
  const std::string r = "/relay/" + room(22);
  WsClient a1(a.port(), r), a2(a.port(), r);
  a1.send("alone");
  EXPECT_TRUE(a2.read_until("alone"));
  RedisProcess redis(port);
  ServerProcess b({"--redis", redis.url()});
  WsClient b1(b.port(), r);
  EXPECT_TRUE(reaches(a1, b1, "joined"));
}

}  // namespace
}  // namespace mirl::server
