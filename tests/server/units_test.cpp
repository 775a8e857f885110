// Tables over the server's small parsers and bookkeeping.
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include "address_limits.h"
#include "client_address.h"
#include "inline_scripts.h"
#include "metrics.h"
#include "negotiation.h"
#include "options.h"
#include "pubsub.h"
#include "redis_url.h"
#include "relay_limits.h"
#include "room_name.h"
#include "rooms.h"
#include "routes.h"
#include "support.h"
#include "token_bucket.h"

namespace mirl::server {
namespace {

// Holds both letter cases, digits, '-' and '_', so a valid name covers each kind of base64url
// character. Tests shorten or extend it to get names one character off.
const std::string kRoom = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123-_Z";  // 43 characters

// Two separate answers are checked for a target: the room, from the whole target, and the route,
// from its path. A malformed room still routes to the relay, so it is not looked up as a file.
TEST(RoomNames, TargetsTable) {
  // The rows rely on 42 being one too short and 44 one too long, so a new length stops the build
  // here.
  static_assert(kRoomNameLength == 43);
  ASSERT_EQ(kRoom.size(), 43u);
  struct Case {
    std::string target;
    bool room;
    Route route;
  } cases[] = {
      {"/relay/" + kRoom, true, Route::relay},
      {"/relay/" + kRoom.substr(0, 42), false, Route::relay},
      {"/relay/" + kRoom + "A", false, Route::relay},
      {"/relay/" + kRoom + "/", false, Route::relay},
      {"/relay/" + kRoom + "?x=1", false, Route::relay},
      {"/relay/" + kRoom.substr(0, 42) + "=", false, Route::relay},  // padding is not base64url text
      {"/relay/" + kRoom.substr(0, 42) + "+", false, Route::relay},
      {"/relay/" + kRoom.substr(0, 42) + "%", false, Route::relay},
      {"/relay//" + kRoom.substr(1), false, Route::relay},
      {"/relay", false, Route::relay},
      {"/relay?room=" + kRoom, false, Route::relay},
      {"/RELAY/" + kRoom, false, Route::file},
      {"/relayx/" + kRoom, false, Route::file},
      {"/x/relay/" + kRoom, false, Route::file},
      {"/healthz", false, Route::health},
      {"/metrics", false, Route::metrics},
      {"/assistance/session", false, Route::assistance},
      {"/assistancex", false, Route::file},
      {"/", false, Route::file},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    auto room = relay_room_of(c.target);
    EXPECT_EQ(room.has_value(), c.room);
    // A mismatch was reported above; the guard avoids reading an empty optional.
    if (room) EXPECT_EQ(*room, kRoom);
    EXPECT_EQ(route_of(path_of(c.target)), c.route);
  }
  // The path ends at whichever of '?' and '#' comes first.
  EXPECT_EQ(path_of("/a?b#c"), "/a");
  EXPECT_EQ(path_of("/a#c?b"), "/a");
}

TEST(RedisUrls, Table) {
  // Without a port the result is 6379. Brackets around an IPv6 host are dropped, and %3A in a
  // password is decoded to a colon. The last '@' ends the credentials, so a:b@c@host has the
  // password b@c.
  struct Ok {
    std::string text, host;
    int port;
    std::string user, password;
  } oks[] = {
      {"redis://127.0.0.1", "127.0.0.1", 6379, "", ""},
      {"redis://cache.internal:7000/", "cache.internal", 7000, "", ""},
      {"redis://:s%3Acret@10.0.0.2:6380/2", "10.0.0.2", 6380, "", "s:cret"},
      {"redis://relay:pw@[::1]:6390", "::1", 6390, "relay", "pw"},
      {"redis://a:b@c@host", "host", 6379, "a", "b@c"},
  };
  for (const auto& c : oks) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_redis_url(c.text);
    // The streamed text is evaluated only on failure, when the variant does hold the error string.
    ASSERT_TRUE(std::holds_alternative<RedisUrl>(parsed)) << std::get<std::string>(parsed);
    const auto& u = std::get<RedisUrl>(parsed);
    EXPECT_EQ(u.host, c.host);
    EXPECT_EQ(u.port, c.port);
    EXPECT_EQ(u.user, c.user);
    EXPECT_EQ(u.password, c.password);
    // An empty password would be found in any text, so a control character that the description
    // does not contain is searched for instead.
    EXPECT_EQ(describe(u).find(c.password.empty() ? "\x01" : c.password), std::string::npos) << "password in logs";
  }
  // Ports stop at both ends of 1 to 65535, and nothing may follow the digits. Also refused are a
  // user without a password, a broken percent escape, a database that is not a number, and a
  // space, newline or underscore in the host.
  const char* bad[] = {"", "http://h", "rediss://h", "redis://", "redis://h:", "redis://h:0", "redis://h:65536",
                       "redis://h:6379x", "redis://h/db", "redis://h?x", "redis://h#x", "redis://[::1",
                       "redis://[]:1", "redis://h ost", "redis://u@h", "redis://:%zz@h", "redis://h\n",
                       "redis://h_1"};
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(std::holds_alternative<std::string>(parse_redis_url(text)));
  }
}

// Puts the program name first, as main would receive it. The pointers borrow from args, which is a
// copy held for the length of the call.
std::variant<Options, OptionsExit> parse(std::vector<std::string> args) {
  std::vector<const char*> argv{"mirl-server"};
  for (auto& a : args) argv.push_back(a.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(OptionsParsing, FlagsAndErrors) {
  // Covers both spellings, "--web=/srv/web" and a name followed by its value. Zero is a legal
  // value for the port and the frame rate, and a repeated --trusted-proxy adds to the list in
  // order.
  auto ok = parse({"--port", "0", "--web=/srv/web", "--redis", "redis://r:1", "--frames-per-second", "0",
                   "--trusted-proxy", "10.0.0.1", "--trusted-proxy", "::1"});
  ASSERT_TRUE(std::holds_alternative<Options>(ok));
  const auto& o = std::get<Options>(ok);
  EXPECT_EQ(o.port, 0);
  EXPECT_EQ(o.web_root, "/srv/web");
  ASSERT_TRUE(o.redis);
  EXPECT_EQ(o.redis->port, 1);
  EXPECT_EQ(o.frames_per_second, 0u);
  EXPECT_EQ(o.trusted_proxies, (std::vector<std::string>{"10.0.0.1", "::1"}));

  // says is a fragment of the expected message, so the wording around it can change without
  // touching the table. Bad settings end with status 2, while --help below ends with 0.
  struct Bad {
    std::vector<std::string> args;
    std::string says;
  } bads[] = {
      {{"--port", "65536"}, "--port"},
      {{"--port"}, "needs a value"},
      {{"--nope", "1"}, "unknown setting --nope"},
      {{"-p", "1"}, "unexpected argument"},
      {{"--address", "localhost"}, "IP address"},
      {{"--tls-cert", "c.pem"}, "go together"},
      {{"--idle-timeout", "1"}, "5 to 86400"},
      {{"--max-connections", "0"}, "1 to 1000000"},
      {{"--redis", "rediss://x"}, "TLS to Redis"},
      {{"--config", "/nonexistent/mirl.conf"}, "cannot open"},
      {{"--config", "/"}, "not a regular file"},
  };
  for (const auto& c : bads) {
    SCOPED_TRACE(c.says);
    auto r = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<OptionsExit>(r));
    EXPECT_EQ(std::get<OptionsExit>(r).status, 2);
    EXPECT_NE(std::get<OptionsExit>(r).text.find(c.says), std::string::npos) << std::get<OptionsExit>(r).text;
  }
  auto help = parse({"--help"});
  ASSERT_TRUE(std::holds_alternative<OptionsExit>(help));
  EXPECT_EQ(std::get<OptionsExit>(help).status, 0);
  for (const char* flag : {"--tls-cert", "--tls-key", "--redis", "--web", "--trusted-proxy", "--config"})
    EXPECT_NE(std::get<OptionsExit>(help).text.find(flag), std::string::npos) << flag;
}

TEST(OptionsParsing, ConfigFileUnderFlags) {
  testing::TempDir dir;
  // The text mixes a comment, a blank line, spaces around names and values, none around one '=',
  // and a Windows line ending, which must not end up in the last address.
  dir.write("mirl.conf",
            "# relay of the press\n"
            "port = 9000\n"
            "  max-room-connections=12  \n"
            "\n"
            "redis = redis://:secret@10.1.1.1:6379\n"
            "trusted-proxy = 10.0.0.1\n"
            "trusted-proxy = 10.0.0.2\r\n");
  auto r = parse({"--config", dir.path() + "/mirl.conf", "--port", "9001"});
  ASSERT_TRUE(std::holds_alternative<Options>(r)) << std::get<OptionsExit>(r).text;
  const auto& o = std::get<Options>(r);
  EXPECT_EQ(o.port, 9001) << "flags win over the file";
  EXPECT_EQ(o.max_room_connections, 12u);
  EXPECT_EQ(o.redis->password, "secret");
  EXPECT_EQ(o.trusted_proxies.size(), 2u);
  // A list from the command line replaces the file's list instead of adding to it: two proxies in
  // the file become the one given here.
  auto replaced = parse({"--config", dir.path() + "/mirl.conf", "--trusted-proxy", "10.9.9.9"});
  EXPECT_EQ(std::get<Options>(replaced).trusted_proxies, std::vector<std::string>{"10.9.9.9"});

  struct Bad {
    std::string text, says;
  } bads[] = {
      {"port = 1\nport = 2\n", "line 2: port is set twice"},
      {"port 1\n", "line 1: expected name = value"},
      {"\n\nwhat = 1\n", "line 3: unknown setting --what"},
      {"config = other.conf\n", "cannot name another"},
      {std::string("port = 1\0\n", 10), "NUL"},
      {"idle-timeout = forever\n", "idle-timeout"},
  };
  for (const auto& c : bads) {
    // Fresh options for each row, so no row sees what an earlier one set.
    Options o2;
    auto error = apply_config_text(c.text, o2);
    ASSERT_TRUE(error) << c.says;
    EXPECT_NE(error->find(c.says), std::string::npos) << *error;
  }
}

TEST(ClientAddresses, KeysAndForwarding) {
  // Dereferences the parsed address unchecked, so it takes valid addresses only.
  auto key = [](const char* text) { return limit_key(*parse_client_address(text)); };
  // An IPv4 address mapped into IPv6 is the same client and must not get a second allowance.
  EXPECT_EQ(key("192.0.2.7"), key("::ffff:192.0.2.7"));
  EXPECT_NE(key("192.0.2.7"), key("192.0.2.8"));
  EXPECT_EQ(key("2001:db8:1:2::1"), key("2001:db8:1:2:ffff::9")) << "one /64, one client";
  // The fourth group differs, and it still belongs to the first 64 bits that make up the key.
  EXPECT_NE(key("2001:db8:1:2::1"), key("2001:db8:1:3::1"));
  for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4:80", "[::1]", "::1%eth0", " 1.2.3.4"})
    EXPECT_FALSE(parse_client_address(bad)) << bad;

  // The last entry decides, since a proxy appends the address it saw while earlier entries may be
  // whatever the client sent. If the last one does not parse the answer is none; falling back to
  // an earlier entry would let a client choose its own address.
  struct Case {
    const char* header;
    const char* client;  // null: none
  } cases[] = {
      {"203.0.113.5", "203.0.113.5"},
      {"198.51.100.1, 203.0.113.5", "203.0.113.5"},
      {"spoofed, 203.0.113.5 ", "203.0.113.5"},
      {"203.0.113.5, spoofed", nullptr},
      {"2001:db8::1", "2001:db8::1"},
      {"", nullptr},
      {",", nullptr},
  };
  for (const auto& c : cases) {
    auto got = forwarded_client(c.header);
    EXPECT_EQ(got.has_value(), c.client != nullptr) << c.header;
    if (got && c.client) EXPECT_EQ(*got, *parse_client_address(c.client)) << c.header;
  }
}

TEST(Negotiation, EncodingsAndTags) {
  // Names compare without regard to case, and a weight of zero refuses. An explicit "br;q=0" wins
  // over a '*' beside it, which would otherwise accept Brotli.
  struct Enc {
    const char* value;
    bool br;
  } encs[] = {
      {"gzip, deflate, br", true}, {"br;q=0.5", true},   {"BR", true},          {"gzip", false},
      {"", false},                 {"br;q=0", false},    {"br; q=0.000", false}, {"*", true},
      {"*;q=0", false},            {"br;q=0, *", false}, {"gzip;q=1.0, br ; q=0.1", true},
  };
  for (const auto& c : encs) EXPECT_EQ(accepts_brotli(c.value), c.br) << c.value;
  EXPECT_TRUE(etag_matches("\"abc\"", "\"abc\""));
  // The W/ mark is ignored in the comparison. The quotes belong to the tag, so "abcd" does not
  // match "abc" by its beginning.
  EXPECT_TRUE(etag_matches("W/\"abc\"", "\"abc\""));
  EXPECT_TRUE(etag_matches("\"x\", \"abc\"", "\"abc\""));
  EXPECT_TRUE(etag_matches("*", "\"abc\""));
  EXPECT_FALSE(etag_matches("\"abcd\"", "\"abc\""));
  EXPECT_FALSE(etag_matches("", "\"abc\""));
}

TEST(InlineScripts, HashSourcesTable) {
  // These are Content-Security-Policy sources for the script bodies abc, nothing, and x, newline,
  // y. They are written out instead of computed, so an error in the hashing cannot cancel itself
  // out.
  const std::string abc = "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='";
  const std::string empty = "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='";
  const std::string xy = "'sha256-mrneJXaKwXIjXhGbdjYuzdrTOHj+mneSzd2+RyNvmoc='";
  // A script with a src has no inline body to hash, and "data-src" counts as one because a word
  // starts after the hyphen. An empty body still gets its hash, an unclosed script gets none, and
  // several hashes are joined by a space in page order.
  struct Case {
    std::string html, hashes;
  } cases[] = {
      {"<p>none</p>", ""},
      {"<script type=\"module\">abc</script>", abc},
      {"<SCRIPT>abc</Script>", abc},
      {"<script src=\"/x.js\"></script><script>abc</script>", abc},
      {"<script type=module xsrc=1>abc</script>", abc},  // no word boundary before "src"
      {"<script data-src=1>abc</script>", ""},            // the build's scan sees one here
      {"<script\nsrc = 'x'>abc</script>", ""},
      {"<script></script>", empty},
      {"<script>x\ny</script><script>abc</script>", xy + " " + abc},
      {"<scripts>abc</scripts>", ""},
      {"<script>abc", ""},
      {"<script", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(inline_script_hashes(c.html), c.hashes) << c.html;
}

TEST(Limits, BucketsAndAddresses) {
  using clock = TokenBucket::clock;
  auto t0 = clock::now();
  // Refills 10 tokens a second up to 20 and starts full, so taking 20 at once needs no wait. Times
  // are passed in, which keeps the test free of sleeping.
  TokenBucket bucket(10, 20, t0);
  EXPECT_EQ(bucket.take(20, t0), clock::duration::zero());
  auto wait = bucket.take(5, t0);
  EXPECT_NEAR(std::chrono::duration<double>(wait).count(), 0.5, 1e-6) << "5 tokens of debt at 10/s";
  // The debt of 5 has earned back 4 tokens after 400 ms, leaving -1, so a token is refused. After
  // 700 ms the balance is -5 + 7 = 2 and one can be taken.
  EXPECT_FALSE(bucket.try_take(1, t0 + std::chrono::milliseconds(400)));
  EXPECT_TRUE(bucket.try_take(1, t0 + std::chrono::milliseconds(700)));
  EXPECT_TRUE(TokenBucket().try_take(1e12, t0)) << "no limit";

  // Two open connections and 60 connects a minute for each key. The block below ends the life of
  // its slots, which is how their count is returned.
  AddressLimits limits(2, 60);
  {
    auto a = limits.acquire("k");
    auto b = limits.acquire("k");
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(limits.acquire("k")) << "a third connection from one address";
    EXPECT_TRUE(limits.acquire("other"));
    // Moving must neither free the slot nor count it twice: a is empty now, but the key still
    // holds two.
    auto moved = std::move(a);
    EXPECT_FALSE(limits.acquire("k")) << "a moved slot still counts";
  }
  EXPECT_TRUE(limits.acquire("k")) << "slots give their count back";
  int allowed = 0;
  // The attempts share one instant, so nothing refills: 60 / 5 = 12 pass and the other 38 are
  // refused. One second later 60 a minute has earned one more.
  for (int i = 0; i < 50; ++i) allowed += limits.allow_connect("k", t0);
  EXPECT_EQ(allowed, 12) << "a burst of a fifth of a minute, at least 10";
  EXPECT_TRUE(limits.allow_connect("k", t0 + std::chrono::seconds(1)));
  // After a minute the bucket is full again and no slot is held, so forgetting the key loses
  // nothing.
  limits.prune(t0 + std::chrono::seconds(60));
  EXPECT_EQ(limits.tracked(), 0u);
  // Zero switches off both limits.
  AddressLimits open(0, 0);
  for (int i = 0; i < 100; ++i) {
    auto slot = open.acquire("k");
    EXPECT_TRUE(slot);
    slot.release();
    EXPECT_TRUE(open.allow_connect("k", t0));
  }
}

// Copies the payloads in order of delivery, so a test can compare them after the frames are gone.
struct Recorder : RelayPeer {
  std::vector<std::string> got;
  void deliver(const FramePtr& f) override { got.push_back(std::string(f->payload())); }
};

// A member that leaves while a frame is handed round, as a dropped slow reader does.
struct Leaver : RelayPeer {
  // Must be set before the first broadcast, because deliver uses it unchecked. The room it leaves
  // is fixed as "r".
  Rooms* rooms = nullptr;
  int got = 0;
  void deliver(const FramePtr&) override {
    ++got;
    rooms->leave("r", this);
  }
};

// Writes openings as "+name" and closings as "-name" into one list, so their order can be checked
// as well.
struct Observer : RoomObserver {
  std::vector<std::string> events;
  void room_opened(std::string_view r) override { events.push_back("+" + std::string(r)); }
  void room_closed(std::string_view r) override { events.push_back("-" + std::string(r)); }
};

TEST(RoomsTable, BroadcastSkipsTheSenderAndOtherRooms) {
  Metrics m;
  Rooms rooms(m);
  Observer obs;
  // Set before the first join, otherwise the opening of "r" would be missed.
  rooms.set_observer(&obs);
  Recorder a, b, c, other;
  rooms.join("r", &a);
  rooms.join("r", &b);
  rooms.join("r", &c);
  rooms.join("s", &other);
  EXPECT_EQ(m.rooms, 2u);
  rooms.broadcast("r", &a, make_binary_frame("1"));
  // With no sender to skip, a receives this frame too, though it did not get "1".
  rooms.broadcast("r", nullptr, make_binary_frame("2"));
  EXPECT_EQ(a.got, std::vector<std::string>{"2"});
  EXPECT_EQ(b.got, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(c.got, (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(other.got.empty());
  rooms.leave("r", &a);
  rooms.leave("r", &a);  // twice is harmless
  rooms.leave("r", &b);
  rooms.leave("r", &c);
  EXPECT_EQ(rooms.size_of("r"), 0u);
  // Three members leaving give a single "-r", sent for the last one. Room "s" still has its
  // member, so it has no closing event.
  EXPECT_EQ(obs.events, (std::vector<std::string>{"+r", "+s", "-r"}));
  EXPECT_EQ(rooms.names(), std::vector<std::string>{"s"});

  // Members that leave during a broadcast neither stop it nor get a frame twice;
  // the room closes once the last of them is gone.
  Leaver l1, l2;
  // The leavers join on either side of a member that stays, so a broadcast that skips someone
  // after a removal would show up in stays.
  l1.rooms = l2.rooms = &rooms;
  Recorder stays;
  rooms.join("r", &l1);
  rooms.join("r", &stays);
  rooms.join("r", &l2);
  rooms.broadcast("r", nullptr, make_binary_frame("3"));
  EXPECT_EQ(l1.got + l2.got, 2);
  EXPECT_EQ(stays.got, std::vector<std::string>{"3"});
  EXPECT_EQ(rooms.size_of("r"), 1u);
  rooms.broadcast("r", nullptr, make_binary_frame("4"));
  // Still 2: both left during the previous broadcast and must not see this frame.
  EXPECT_EQ(l1.got + l2.got, 2);
  rooms.join("r", &l1);
  // Now l1 is alone, so the next broadcast empties the room from inside deliver, and the closing
  // event has to come from there.
  rooms.leave("r", &stays);
  rooms.broadcast("r", nullptr, make_binary_frame("5"));
  EXPECT_EQ(rooms.size_of("r"), 0u);
  EXPECT_EQ(obs.events, (std::vector<std::string>{"+r", "+s", "-r", "+r", "-r"}));
}

// Replies built by the same reader that reads them off the Redis connection.
struct Reply {
  // Stays null when the reader refuses the text, which is what the tests of oversized counts look
  // for.
  redisReply* r = nullptr;
  explicit Reply(const std::string& resp) {
    // Built with the bounded functions, so the reply has to be released by free_bounded_reply, not
    // by the library's own function. It does not depend on the reader, which is freed first.
    redisReader* reader = redisReaderCreateWithFunctions(bounded_reply_functions());
    redisReaderFeed(reader, resp.data(), resp.size());
    void* out = nullptr;
    if (redisReaderGetReply(reader, &out) == REDIS_OK) r = static_cast<redisReply*>(out);
    redisReaderFree(reader);
  }
  ~Reply() {
    free_bounded_reply(r);
  }
};

// Wraps text as a Redis bulk string: "abc" becomes $3, a line break, abc and a line break. The
// length in front lets s hold line breaks of its own.
std::string bulk(const std::string& s) { return "$" + std::to_string(s.size()) + "\r\n" + s + "\r\n"; }

TEST(Pubsub, RepliesAndRelayedFrames) {
  NodeId self{}, other{};
  // One differing byte is enough to tell the two nodes apart.
  other[0] = 9;
  std::string header(1, char(kRelayedVersion));
  // A published payload is one version byte, then the sender's node id, then the frame.
  std::string own_header = header + std::string(reinterpret_cast<const char*>(self.data()), kNodeIdBytes);
  std::string other_header = header + std::string(reinterpret_cast<const char*>(other.data()), kNodeIdBytes);
  std::string channel = channel_of(kRoom);
  // kind says what Redis sent, relayed whether it should reach local members. A message can fail
  // the second test: sent by this node itself, cut short, of another version, or on a channel that
  // is not a relay room. A header with nothing after it still counts, as an empty frame.
  struct Case {
    std::string resp;
    PubsubEvent::Kind kind;
    bool relayed;
  } cases[] = {
      {"*3\r\n" + bulk("message") + bulk(channel) + bulk(other_header + "sealed"), PubsubEvent::message, true},
      {"*3\r\n" + bulk("message") + bulk(channel) + bulk(own_header + "sealed"), PubsubEvent::message, false},
      {"*3\r\n" + bulk("message") + bulk(channel) + bulk(other_header), PubsubEvent::message, true},
      {"*3\r\n" + bulk("message") + bulk(channel) + bulk(other_header.substr(0, 16)), PubsubEvent::message, false},
      {"*3\r\n" + bulk("message") + bulk(channel) + bulk("\x02" + other_header.substr(1)), PubsubEvent::message,
       false},
      {"*3\r\n" + bulk("message") + bulk("mirl:relay:short") + bulk(other_header), PubsubEvent::message, false},
      {"*3\r\n" + bulk("message") + bulk("other:" + std::string(kRoom)) + bulk(other_header), PubsubEvent::message,
       false},
      {"*3\r\n" + bulk("subscribe") + bulk(channel) + ":1\r\n", PubsubEvent::subscribed, false},
      {"*3\r\n" + bulk("unsubscribe") + bulk(channel) + ":0\r\n", PubsubEvent::unsubscribed, false},
      {"*2\r\n" + bulk("message") + bulk(channel), PubsubEvent::other, false},
      {"*3\r\n" + bulk("message") + bulk(channel) + ":5\r\n", PubsubEvent::other, false},
      {"*3\r\n:1\r\n" + bulk(channel) + bulk(other_header), PubsubEvent::other, false},
      {"+OK\r\n", PubsubEvent::other, false},
      {"-ERR nope\r\n", PubsubEvent::other, false},
      {"*-1\r\n", PubsubEvent::other, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.resp);
    Reply reply(c.resp);
    ASSERT_TRUE(reply.r);
    auto event = classify_reply(reply.r);
    EXPECT_EQ(event.kind, c.kind);
    // Called for events of each kind in the table, not just messages, so it has to refuse the
    // others by itself.
    auto relayed = relayed_frame(event, self);
    EXPECT_EQ(relayed.has_value(), c.relayed);
    if (relayed) EXPECT_EQ(relayed->room, kRoom);
  }
  EXPECT_EQ(classify_reply(nullptr).kind, PubsubEvent::other);
  // A count no reply of ours has is refused before anything is allocated for it.
  EXPECT_FALSE(Reply("*17\r\n").r);
  EXPECT_FALSE(Reply("*2147483647\r\n").r);
  // Sixteen elements is the largest count accepted; seventeen was refused above.
  std::string sixteen = "*16\r\n";
  for (int i = 0; i < 16; ++i) sixteen += ":1\r\n";
  EXPECT_TRUE(Reply(sixteen).r);

  // One byte over the limit for the frame alone; the header in front of it is not part of that
  // size.
  std::string big(kMaxFrameBytes + 1, 'x');
  Reply oversized("*3\r\n" + bulk("message") + bulk(channel) + bulk(other_header + big));
  EXPECT_FALSE(relayed_frame(classify_reply(oversized.r), self)) << "larger than any frame the relay takes";

  // What we publish reads back as PUBLISH channel payload, byte for byte.
  std::string frame("\x00\x01\r\n\xff", 5);
  // A command is an array of bulk strings, the same form as a reply, so the reply reader can take
  // it apart. The frame holds a NUL, a line break and a byte above 127, which would suffer from
  // text handling.
  Reply cmd(publish_command(kRoom, other, frame));
  ASSERT_TRUE(cmd.r);
  ASSERT_EQ(cmd.r->type, REDIS_REPLY_ARRAY);
  ASSERT_EQ(cmd.r->elements, 3u);
  // Built with the length, since a payload may hold a NUL where a C string would end.
  EXPECT_EQ(std::string(cmd.r->element[0]->str, cmd.r->element[0]->len), "PUBLISH");
  EXPECT_EQ(std::string(cmd.r->element[1]->str, cmd.r->element[1]->len), channel);
  EXPECT_EQ(std::string(cmd.r->element[2]->str, cmd.r->element[2]->len), other_header + frame);
}

TEST(MetricsText, NamesTheCountersOnly) {
  Metrics m;
  m.frames_in = 7;
  std::string text = render_metrics(m);
  // The newline in front ties the match to the start of a line, so a comment line naming the
  // counter does not pass.
  EXPECT_NE(text.find("\nmirl_frames_in_total 7\n"), std::string::npos);
  EXPECT_EQ(text.find("redis"), std::string::npos) << "no Redis lines on a node without Redis";
  m.redis_configured = true;
  // Once Redis is configured the line appears even without a connection, reading 0 instead of
  // being absent.
  EXPECT_NE(render_metrics(m).find("\nmirl_redis_up 0\n"), std::string::npos);
}

}  // namespace
}  // namespace mirl::server
