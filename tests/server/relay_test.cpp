// The real server on loopback with real WebSocket clients: forwarding,
// refusals, protocol closes, limits, TLS and the drain.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "relay_limits.h"
#include "support.h"

namespace mirl::server {
namespace {
using namespace testing;

// The defaults make a handshake the server accepts. The refusal cases change one part at a time:
// the target, the version, or key = false to leave the key out. Lines in extra must end in CRLF.
std::string upgrade_request(const std::string& target, const std::string& extra = "",
                            const std::string& version = "13", bool key = true) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
         (key ? "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" : "") + "Sec-WebSocket-Version: " + version +
         "\r\n" + extra + "\r\n";
}

std::string get(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
  return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n";
}


// A client frame, masked, for the raw-socket cases.
std::string client_frame(unsigned op, const std::string& payload, bool fin = true, bool masked = true) {
  std::string out;
  // The top bit marks the last fragment and the low four hold the opcode: a whole binary frame
  // starts with 0x82, its first fragment with 0x02, a ping with 0x89.
  out += static_cast<char>((fin ? 0x80 : 0) | op);
  std::size_t n = payload.size();
  char m = masked ? char(0x80) : 0;
  // Lengths below 126 fit in the second byte. From there on 126 is written instead and two bytes
  // follow, high byte first: 300 gives 0x01 0x2c. Payloads must stay below 65536 bytes, as the
  // longer form is not written.
  if (n < 126) {
    out += static_cast<char>(m | char(n));
  } else {
    out += static_cast<char>(m | 126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xff);
  }
  const char key[4] = {0x11, 0x22, 0x33, 0x44};
  if (masked) out.append(key, 4);
  // The key repeats every four bytes, and i & 3 picks its byte: "hi" becomes 0x79 0x4b, from 0x68
  // ^ 0x11 and 0x69 ^ 0x22. Unmasked, each byte is XORed with 0 and stays as it is.
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(payload[i] ^ (masked ? key[i & 3] : 0));
  return out;
}

struct ServerFrame {
  int opcode = -1;  // -1: the connection ended (or nothing came in time)
  std::string payload;
};

// Reads one frame the server sent on a raw socket.
ServerFrame read_server_frame(int fd) {
  // n is the total size wanted in out, not the number of bytes to add, so head is read to 2 and
  // then to 4. Each recv asks for no more than is lacking, which leaves the next frame in the
  // socket. The 5 s limit holds for each wait, not for the whole frame.
  auto read_exact = [&](std::string& out, std::size_t n) {
    while (out.size() < n) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return false;
      char buf[4096];
      ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
      if (got <= 0) return false;
      out.append(buf, static_cast<std::size_t>(got));
    }
    return true;
  };
  std::string head;
  ServerFrame f;
  if (!read_exact(head, 2)) return f;
  // The low seven bits are the length, or 126 when two more bytes hold it. Only these two forms
  // are read, so what the room sends to a raw socket must stay below 65536 bytes.
  std::size_t len = static_cast<unsigned char>(head[1]) & 0x7f;
  if (len == 126) {
    if (!read_exact(head, 4)) return f;
    len = (std::size_t(static_cast<unsigned char>(head[2])) << 8) | static_cast<unsigned char>(head[3]);
  }
  if (!read_exact(f.payload, len)) return f;
  // Set last, so a frame that breaks off in its header or payload still reports -1.
  f.opcode = static_cast<unsigned char>(head[0]) & 0x0f;
  return f;
}

// A close code travels as two bytes, high byte first: 1002 is 0x03 0xea.
std::string close_body(int code) { return {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)}; }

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
      // Reading in the order of sending checks both that nothing is lost or added and that the
      // order is kept.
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
  // Three members in the first room and two in the second.
  EXPECT_EQ(metric(server.port(), "mirl_relay_connections"), 5);
}

TEST(Relay, RefusesWhatIsNotARoomUpgradeAndStaysUp) {
  ServerProcess server({});
  const std::string r = "/relay/" + room(3);
  // Each request goes out on a connection of its own, so one refusal cannot influence the next.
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
  // A refused handshake must not be counted as a relay connection; the two clients that follow
  // show that the same room can still be joined.
  EXPECT_EQ(metric(server.port(), "mirl_relay_connections"), 0);
  WsClient a(server.port(), r), b(server.port(), r);
  a.send("still relaying");
  EXPECT_EQ(b.read(), std::optional<std::string>("still relaying"));
}

TEST(Relay, SpeaksTheProtocolToAnyClient) {
  ServerProcess server({});
  const std::string r = room(13);
  // Joins first, so that it is already in the room when the early frame is forwarded.
  WsClient member(server.port(), "/relay/" + r);
  // A frame sent right behind the upgrade request, before the 101 came back.
  std::string request = upgrade_request("/relay/" + r) + client_frame(2, "early");
  int raw = send_raw(server.port(), request);
  ASSERT_GE(raw, 0);
  // Must read the 101 reply and nothing behind it, because read_server_frame expects the socket to
  // stand at the start of a frame.
  ASSERT_TRUE(finish_relay_upgrade(raw));
  EXPECT_EQ(member.read(), std::optional<std::string>("early"));
  // Fragments make one message; a ping between them is answered at once.
  std::string fragmented = client_frame(2, "frag", false) + client_frame(9, "hi") + client_frame(0, "ment", false) +
                           client_frame(0, std::string(300, '!'));
  ASSERT_EQ(::send(raw, fragmented.data(), fragmented.size(), MSG_NOSIGNAL), static_cast<ssize_t>(fragmented.size()));
  // The pong is the first frame on this socket: the early frame came from here and is not sent
  // back to its sender.
  ServerFrame pong = read_server_frame(raw);
  EXPECT_EQ(pong.opcode, 10);
  EXPECT_EQ(pong.payload, "hi");
  // Opcode 2 opens the message, opcode 0 continues it and the fin bit on the last piece ends it.
  // The 300 marks also make that piece use the two-byte length.
  EXPECT_EQ(member.read(), std::optional<std::string>("fragment" + std::string(300, '!')));
  // What the room sends comes as one unmasked binary frame.
  member.send("to raw");
  ServerFrame got = read_server_frame(raw);
  EXPECT_EQ(got.opcode, 2);
  EXPECT_EQ(got.payload, "to raw");
  // A close is answered with the same code, then the server hangs up.
  std::string bye = client_frame(8, close_body(4000));
  ::send(raw, bye.data(), bye.size(), MSG_NOSIGNAL);
  ServerFrame echoed = read_server_frame(raw);
  EXPECT_EQ(echoed.opcode, 8);
  EXPECT_EQ(echoed.payload, close_body(4000));
  EXPECT_EQ(read_server_frame(raw).opcode, -1);
  ::close(raw);

  // An unmasked frame is a protocol error: 1002, then the server hangs up.
  int bad = open_idle_relay(server.port(), r);
  ASSERT_GE(bad, 0);
  // Correct in all but the mask, which a client must apply to every frame it sends.
  std::string unmasked = client_frame(2, "x", true, false);
  ::send(bad, unmasked.data(), unmasked.size(), MSG_NOSIGNAL);
  ServerFrame refused = read_server_frame(bad);
  EXPECT_EQ(refused.opcode, 8);
  EXPECT_EQ(refused.payload, close_body(1002));
  EXPECT_EQ(read_server_frame(bad).opcode, -1);
  ::close(bad);
  member.send("after");
  WsClient other(server.port(), "/relay/" + r);
  other.send("still here");
  EXPECT_TRUE(member.read_until("still here"));
}

TEST(Relay, PingsTheSilentAndDropsTheDead) {
  ServerProcess server({"--idle-timeout", "5"});
  // A raw socket answers nothing by itself, so it plays the dead client next to a real one in the
  // same room.
  int silent = open_idle_relay(server.port(), room(14));
  ASSERT_GE(silent, 0);
  WsClient alive(server.port(), "/relay/" + room(14));
  // A client that reads answers the pings by itself; this one stays.
  EXPECT_FALSE(alive.read(7s));
  // The 7 s wait is longer than the idle time of 5 s, so this client is still connected only
  // because its pongs counted as life.
  EXPECT_FALSE(alive.closed());
  // Nobody read this socket during the wait. The ping and the end of the connection are both held
  // there by now and come out in that order.
  EXPECT_EQ(read_server_frame(silent).opcode, 9) << "a ping after half the idle time";
  EXPECT_EQ(read_server_frame(silent).opcode, -1) << "and the connection ends when it goes unanswered";
  ::close(silent);
  WsClient other(server.port(), "/relay/" + room(14));
  alive.send("awake");
  EXPECT_EQ(other.read(), std::optional<std::string>("awake"));
}

TEST(Relay, TextAndOversizedFramesCloseOnlyTheirConnection) {
  ServerProcess server({});
  const std::string r = "/relay/" + room(4);
  WsClient texter(server.port(), r), big(server.port(), r), a(server.port(), r), b(server.port(), r);
  // The last argument, false, sends a text frame; the relay carries binary frames only.
  texter.send("{\"type\":\"hello\"}", false);
  ASSERT_TRUE(texter.wait_closed());
  EXPECT_EQ(texter.close_code(), 1003) << "unsupported data";
  // One byte over the limit, the smallest frame that has to be refused.
  big.send(std::string(kMaxFrameBytes + 1, 'x'));
  ASSERT_TRUE(big.wait_closed());
  EXPECT_EQ(big.close_code(), 1009) << "message too big";
  a.send("after");
  EXPECT_EQ(b.read(), std::optional<std::string>("after"));
  // The clients may see their close before the server has updated its counters, so both metrics
  // are polled. Of the four members, the two that kept to the rules remain.
  EXPECT_TRUE(eventually([&] { return metric(server.port(), "mirl_protocol_closes_total") == 2; }));
  EXPECT_TRUE(eventually([&] { return metric(server.port(), "mirl_relay_connections") == 2; }));
}

TEST(Relay, PerAddressAndPerRoomLimits) {
  {
    ServerProcess server({"--max-connections-per-address", "3"});
    WsClient a(server.port(), "/relay/" + room(5)), b(server.port(), "/relay/" + room(5));
    // The limit covers plain HTTP as well as relay connections: a and b hold two places and this
    // request takes the third, then gives it back for c.
    EXPECT_EQ(status_of(raw_exchange(server.port(), get("/healthz"))), 200) << "the third connection";
    WsClient c(server.port(), "/relay/" + room(5));
    // The refusal comes before any HTTP, so the reply is empty rather than an error status.
    EXPECT_EQ(raw_exchange(server.port(), get("/healthz"), 2s), "") << "a fourth is closed at once";
  }
  {
    ServerProcess server({"--connects-per-minute", "30"});  // a burst of 10
    int upgraded = 0, refused = 0;
    // Twelve handshakes against a burst of 10 give 10 times 101 and 2 times 429. The exact split
    // needs the loop to be quick: at 30 a minute, another connection is allowed every 2 s.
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
    // The room is full, not the address, so the answer is 503 and another room still takes a
    // client.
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
  // 430 frames are 30 more than the burst, so the tail takes about 0.75 s at 40 a second. The
  // numbers in the frames show that the delay neither drops nor reorders them.
  for (int i = 0; i < 430; ++i) a.send("f" + std::to_string(i));
  for (int i = 0; i < 430; ++i) ASSERT_EQ(b.read(), std::optional<std::string>("f" + std::to_string(i)));
  EXPECT_FALSE(a.closed());
}

TEST(Relay, ServesWssWithTheGivenCertificate) {
  TempDir dir;
  make_test_certificate(dir.path());
  ServerProcess server({"--tls-cert", dir.path() + "/cert.pem", "--tls-key", dir.path() + "/key.pem"});
  WsClient a(server.port(), "/relay/" + room(11), true), b(server.port(), "/relay/" + room(11), true);
  // Far more than the 16 KiB a TLS record can hold, so the message is spread over at least 19
  // records and has to be put together again.
  a.send(std::string(300000, 's'));
  EXPECT_EQ(b.read(), std::optional<std::string>(std::string(300000, 's')));
  EXPECT_EQ(raw_exchange(server.port(), get("/healthz"), 2s).find("200 OK"), std::string::npos)
      << "no plain HTTP on the TLS port";
  b.send("still up");
  EXPECT_EQ(a.read(), std::optional<std::string>("still up"));
  // A key that does not match its certificate is refused at start.
  TempDir other;
  make_test_certificate(other.path());
  // Both pairs are valid on their own; only the mix of one's certificate with the other's key is
  // wrong.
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
  // terminate() waits for the server to exit, so it runs on a thread of its own while the clients
  // are watched here. If an assertion returns early, the future, declared after server, is
  // destroyed first and waits for that thread, so the reference to server stays valid.
  ASSERT_TRUE(a.wait_closed());
  ASSERT_TRUE(b.wait_closed());
  // Status 0 shows that the server ended by itself after the drain and was not killed by the
  // signal.
  EXPECT_EQ(exit_status.get(), 0);
  EXPECT_EQ(a.close_code(), 1001) << "going away";
  EXPECT_EQ(b.close_code(), 1001);
}

}  // namespace
}  // namespace mirl::server
