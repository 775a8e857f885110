// The real server on loopback with real WebSocket clients: forwarding,
// refusals, protocol closes, limits, TLS and the drain.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <unistd.h>

#include "relay_limits.h"
#include "support.h"

namespace mirl::server {
namespace {
using namespace testing;

std::string upgrade_request(const std::string& target, const std::string& extra = "",
                            const std::string& version = "13", bool key = true) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
         (key ? "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" : "") + "Sec-WebSocket-Version: " + version +
         "\r\n" + extra + "\r\n";
}

std::string get(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}

TEST(Relay, ForwardsEveryFrameToTheOtherMembersOfItsRoomOnly) {
  ServerProcess server({});
  WsClient a(server.port(), "/relay/" + room(1)), b(server.port(), "/relay/" + room(1)),
      c(server.port(), "/relay/" + room(1));
  WsClient d1(server.port(), "/relay/" + room(2)), d2(server.port(), "/relay/" + room(2));
  // Frame sizes at the edges: empty, one byte, and the largest sealed frame a page sends.
  std::vector<std::string> frames{std::string(), std::string(1, '\0'), std::string(1024, 'k'),
                                  std::string(kEnvelopeMaxBytes, '\x7f')};
  for (const auto& f : frames) a.send(f);
  for (WsClient* peer : {&b, &c})
    for (const auto& f : frames) {
      auto got = peer->read();
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, f);
    }
  // Silence is shown by a marker: had anything come first, the marker would not be next.
  b.send("marker-r1");
  EXPECT_EQ(a.read(), std::optional<std::string>("marker-r1")) << "a sender never gets its own frames";
  d1.send("marker-r2");
  EXPECT_EQ(d2.read(), std::optional<std::string>("marker-r2")) << "another room hears nothing of room 1";
  EXPECT_EQ(metric(server.port(), "mirl_rooms"), 2);
  EXPECT_EQ(metric(server.port(), "mirl_relay_connections"), 5);
}

TEST(Relay, RefusesWhatIsNotARoomUpgradeAndStaysUp) {
  ServerProcess server({});
  const std::string r = "/relay/" + room(3);
  struct Case {
    std::string name, request;
    int status;
  } cases[] = {
      {"short room", upgrade_request("/relay/abc"), 400},
      {"room with a query", upgrade_request(r + "?v=1"), 400},
      {"room with a further segment", upgrade_request(r + "/x"), 400},
      {"padded room", upgrade_request("/relay/" + room(3).substr(0, 42) + "="), 400},
      {"upgrade elsewhere", upgrade_request("/ws"), 404},
      {"no key", upgrade_request(r, "", "13", false), 400},
      {"old protocol version", upgrade_request(r, "", "8"), 426},
      {"relay without upgrade", get(r), 426},
      {"absolute target", get("http://evil.example/relay"), 400},
      {"method", get("/", "", "POST"), 405},
      {"body where none belongs", get("/", "Content-Length: 5\r\n") + "hello", 400},
      {"huge header", get("/", "X-Filler: " + std::string(9000, 'a') + "\r\n"), 431},
      {"not HTTP", "\x16\x03\x01\x02\x00garbage\r\n\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(status_of(raw_exchange(server.port(), c.request)), c.status);
  }
  EXPECT_EQ(status_of(raw_exchange(server.port(), get("/healthz"))), 200);
  EXPECT_EQ(metric(server.port(), "mirl_relay_connections"), 0);
  WsClient a(server.port(), r), b(server.port(), r);
  a.send("still relaying");
  EXPECT_EQ(b.read(), std::optional<std::string>("still relaying"));
}

TEST(Relay, TextAndOversizedFramesCloseOnlyTheirConnection) {
  ServerProcess server({});
  const std::string r = "/relay/" + room(4);
  WsClient texter(server.port(), r), big(server.port(), r), a(server.port(), r), b(server.port(), r);
  texter.send("{\"type\":\"hello\"}", false);
  ASSERT_TRUE(texter.wait_closed());
  EXPECT_EQ(texter.close_code(), 1003) << "unsupported data";
  big.send(std::string(kMaxFrameBytes + 1, 'x'));
  ASSERT_TRUE(big.wait_closed());
  EXPECT_EQ(big.close_code(), 1009) << "message too big";
  a.send("after");
  EXPECT_EQ(b.read(), std::optional<std::string>("after"));
  EXPECT_TRUE(eventually([&] { return metric(server.port(), "mirl_protocol_closes_total") == 2; }));
  EXPECT_TRUE(eventually([&] { return metric(server.port(), "mirl_relay_connections") == 2; }));
}

TEST(Relay, PerAddressAndPerRoomLimits) {
  {
    ServerProcess server({"--max-connections-per-address", "3"});
    WsClient a(server.port(), "/relay/" + room(5)), b(server.port(), "/relay/" + room(5));
    EXPECT_EQ(status_of(raw_exchange(server.port(), get("/healthz"))), 200) << "the third connection";
    WsClient c(server.port(), "/relay/" + room(5));
    EXPECT_EQ(raw_exchange(server.port(), get("/healthz"), 2s), "") << "a fourth is closed at once";
  }
  {
    ServerProcess server({"--connects-per-minute", "30"});  // a burst of 10
    int upgraded = 0, refused = 0;
    for (int i = 0; i < 12; ++i) {
      int status = handshake_status(server.port(), upgrade_request("/relay/" + room(6)));
      upgraded += status == 101;
      refused += status == 429;
    }
    EXPECT_EQ(upgraded, 10);
    EXPECT_EQ(refused, 2);
  }
  {
    ServerProcess server({"--max-room-connections", "2"});
    WsClient a(server.port(), "/relay/" + room(7)), b(server.port(), "/relay/" + room(7));
    EXPECT_EQ(handshake_status(server.port(), upgrade_request("/relay/" + room(7))), 503);
    WsClient other(server.port(), "/relay/" + room(8));
  }
}

TEST(Relay, BehindATrustedProxyTheForwardedClientCounts) {
  ServerProcess server({"--trusted-proxy", "127.0.0.1", "--max-connections-per-address", "1"});
  auto as = [&](const std::string& client) {
    return upgrade_request("/relay/" + room(9), "X-Forwarded-For: 198.51.100.9, " + client + "\r\n");
  };
  // The first stays connected while the others try.
  int first = open_idle_relay(server.port(), room(9), "X-Forwarded-For: 203.0.113.1\r\n");
  ASSERT_GE(first, 0);
  int other = handshake_status(server.port(), as("203.0.113.2"));
  int same = handshake_status(server.port(), as("203.0.113.1"));
  ::close(first);
  EXPECT_EQ(other, 101);
  EXPECT_EQ(same, 429) << "the one address named twice";
}

TEST(Relay, AFastSenderIsSlowedNotCutAndLosesNothing) {
  ServerProcess server({"--frames-per-second", "40"});  // 400 at once, then 40/s
  WsClient a(server.port(), "/relay/" + room(10)), b(server.port(), "/relay/" + room(10));
  for (int i = 0; i < 430; ++i) a.send("f" + std::to_string(i));
  for (int i = 0; i < 430; ++i) ASSERT_EQ(b.read(), std::optional<std::string>("f" + std::to_string(i)));
  EXPECT_FALSE(a.closed());
}

TEST(Relay, ServesWssWithTheGivenCertificate) {
  TempDir dir;
  make_test_certificate(dir.path());
  ServerProcess server({"--tls-cert", dir.path() + "/cert.pem", "--tls-key", dir.path() + "/key.pem"});
  WsClient a(server.port(), "/relay/" + room(11), true), b(server.port(), "/relay/" + room(11), true);
  a.send(std::string(300000, 's'));
  EXPECT_EQ(b.read(), std::optional<std::string>(std::string(300000, 's')));
  EXPECT_EQ(raw_exchange(server.port(), get("/healthz"), 2s).find("200 OK"), std::string::npos)
      << "no plain HTTP on the TLS port";
  b.send("still up");
  EXPECT_EQ(a.read(), std::optional<std::string>("still up"));
  // A key that does not match its certificate is refused at start.
  TempDir other;
  make_test_certificate(other.path());
  EXPECT_THROW(ServerProcess({"--tls-cert", dir.path() + "/cert.pem", "--tls-key", other.path() + "/key.pem"}),
               std::runtime_error);
}

TEST(Relay, SigtermClosesEveryConnectionCleanlyAndExits) {
  ServerProcess server({});
  WsClient a(server.port(), "/relay/" + room(12)), b(server.port(), "/relay/" + room(12));
  a.send("before");
  ASSERT_EQ(b.read(), std::optional<std::string>("before"));
  // The clients answer the close while the server drains, as pages do.
  auto exit_status = std::async(std::launch::async, [&] { return server.terminate(); });
  ASSERT_TRUE(a.wait_closed());
  ASSERT_TRUE(b.wait_closed());
  EXPECT_EQ(exit_status.get(), 0);
  EXPECT_EQ(a.close_code(), 1001) << "going away";
  EXPECT_EQ(b.close_code(), 1001);
}

}  // namespace
}  // namespace mirl::server
