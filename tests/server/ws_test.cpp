// The WebSocket framing and handshake the relay speaks, as tables.
#include <gtest/gtest.h>

#include "frame.h"
#include "ws_frames.h"
#include "ws_handshake.h"

namespace mirl::server {
namespace {
using ws::FrameReader;
using ws::Step;

// A client frame: masked with a fixed key, optionally not final, any opcode and reserved bits.
std::string client_frame(unsigned op, std::string_view payload, bool fin = true, bool masked = true,
                         unsigned rsv = 0) {
  // The first byte packs FIN, the three reserved bits and the opcode. With op 2 and rsv 4 it is
  // 0x80 | 0x40 | 0x02 = 0xc2. Nothing is checked here, so a test can build frames that break the
  // protocol.
  std::string out;
  out += static_cast<char>((fin ? 0x80 : 0) | (rsv << 4) | op);
  std::size_t n = payload.size();
  char mask_bit = masked ? char(0x80) : 0;
  // The shortest length form is always chosen. 125 is the last size that fits the second byte,
  // since 126 and 127 in that place announce a longer field.
  if (n < 126) {
    out += static_cast<char>(mask_bit | char(n));
  } else if (n <= 0xffff) {
    out += static_cast<char>(mask_bit | 126);
    // The high byte goes first: 300 becomes 0x01 0x2c.
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xff);
  } else {
    out += static_cast<char>(mask_bit | 127);
    // Eight bytes, most significant first. Widening to 64 bits before the shift keeps a shift by
    // 56 defined even where size_t has 32 bits.
    for (int i = 7; i >= 0; --i) out += static_cast<char>((std::uint64_t(n) >> (8 * i)) & 0xff);
  }
  const unsigned char key[4] = {0x37, 0xfa, 0x21, 0x3d};
  if (masked) out.append(reinterpret_cast<const char*>(key), 4);
  // The key repeats every four bytes, counted from the start of the payload and not of the frame.
  // An unmasked frame carries neither the key nor the XOR, so its length and payload still agree.
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>(payload[i] ^ (masked ? key[i & 3] : 0));
  return out;
}

std::string close_body(std::uint16_t code, std::string_view reason = "") {
  // The two status bytes are in network order: 1000 is 0x03 0xe8. Any 16-bit value is accepted,
  // including codes the reader has to refuse.
  std::string s{static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
  return s + std::string(reason);
}

// Every event of a byte stream, as text: "m:<payload>", "t:<payload>", "ping:", "pong:", "close:<code>", "fail:<code>".
std::vector<std::string> events_of(std::string bytes, std::size_t max = 1000) {
  // One reader serves the whole stream, because a fragmented message spans several frames and its
  // state has to outlast a call to next.
  FrameReader reader(max);
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    Step s = reader.next(bytes.data() + at, bytes.size() - at);
    // This test comes before the advance, so the bytes of an unfinished frame stay uncounted and
    // show up below as partial.
    if (s.kind == Step::more) break;
    at += s.used;
    switch (s.kind) {
      case Step::message: out.push_back((s.text ? "t:" : "m:") + std::string(s.payload)); break;
      case Step::ping: out.push_back("ping:" + std::string(s.payload)); break;
      case Step::pong: out.push_back("pong:" + std::string(s.payload)); break;
      case Step::close: out.push_back("close:" + std::to_string(s.code) + std::string(s.payload)); break;
      // A failure ends the stream: later bytes are not read, and no partial entry follows even if
      // some are left.
      case Step::fail: out.push_back("fail:" + std::to_string(s.code)); return out;
      default: break;
    }
  }
  // The 11-byte frame for "hello" cut to 5 bytes gives "partial:5": the header is counted too, as
  // nothing is consumed until the frame is whole.
  if (at < bytes.size()) out.push_back("partial:" + std::to_string(bytes.size() - at));
  return out;
}

TEST(FrameReading, Table) {
  using V = std::vector<std::string>;
  // These sizes sit on both sides of each change of length form: one byte up to 125, two bytes up
  // to 65535, eight bytes above.
  std::string k125(125, 'a'), k126(126, 'b'), k65535(65535, 'c'), k65536(65536, 'd');
  struct Case {
    const char* name;
    std::string bytes;
    V events;
    // The bound applies to the payload of a whole message, not to each frame: fragments of 600 and
    // 401 bytes make 1001 and fail at 1000. A single frame of 1001 must fail on its 8 header bytes
    // alone, before any payload has arrived.
    std::size_t max = 1000000;
  } cases[] = {
      {"one binary message", client_frame(2, "sealed"), {"m:sealed"}},
      {"empty message", client_frame(2, ""), {"m:"}},
      {"length edges", client_frame(2, k125) + client_frame(2, k126) + client_frame(2, k65535) + client_frame(2, k65536),
       {"m:" + k125, "m:" + k126, "m:" + k65535, "m:" + k65536}},
      {"text is reported as text", client_frame(1, "{}"), {"t:{}"}},
      {"fragments with a ping between",
       client_frame(2, "ab", false) + client_frame(9, "p") + client_frame(0, "cd", false) + client_frame(0, "e"),
       {"ping:p", "m:abcde"}},
      {"pong and close", client_frame(10, "x") + client_frame(8, close_body(1000, "bye")), {"pong:x", "close:1000bye"}},
      {"close without a code", client_frame(8, ""), {"close:1005"}},
      {"half a frame waits", client_frame(2, "hello").substr(0, 5), {"partial:5"}},
      {"header only waits", client_frame(2, k126).substr(0, 3), {"partial:3"}},
      {"reserved bit", client_frame(2, "x", true, true, 4), {"fail:1002"}},
      {"unknown opcode", client_frame(3, "x"), {"fail:1002"}},
      {"unmasked", client_frame(2, "x", true, false), {"fail:1002"}},
      {"control frame in fragments", client_frame(9, "x", false), {"fail:1002"}},
      {"control frame too long", client_frame(9, k126), {"fail:1002"}},
      {"continuation with nothing to continue", client_frame(0, "x"), {"fail:1002"}},
      {"new message inside a fragmented one", client_frame(2, "a", false) + client_frame(2, "b"), {"fail:1002"}},
      {"close of one byte", client_frame(8, "x"), {"fail:1002"}},
      {"close code not allowed", client_frame(8, close_body(1005)), {"fail:1002"}},
      {"close code out of range", client_frame(8, close_body(5000)), {"fail:1002"}},
      {"close reason not UTF-8", client_frame(8, close_body(1000, "\xc3\x28")), {"fail:1007"}},
      {"application close code", client_frame(8, close_body(4001)), {"close:4001"}},
      {"frame above the bound", client_frame(2, std::string(1001, 'x')), {"fail:1009"}, 1000},
      {"frame above the bound, before its bytes", client_frame(2, std::string(1001, 'x')).substr(0, 8), {"fail:1009"},
       1000},
      {"fragments above the bound", client_frame(2, std::string(600, 'x'), false) + client_frame(0, std::string(401, 'y')),
       {"fail:1009"}, 1000},
      {"64-bit length with the top bit", std::string("\x82\xff\x80\0\0\0\0\0\0\0", 10) + "mask", {"fail:1002"}},
  };
  // The case name is printed on a mismatch, and EXPECT lets the remaining rows run.
  for (const auto& c : cases) EXPECT_EQ(events_of(c.bytes, c.max), c.events) << c.name;
}

// Splitting a stream at every byte must not change its events. The ping lies between two
// fragments, so it has to come out before the message they form, without disturbing it.
TEST(FrameReading, ByteByByteEqualsAllAtOnce) {
  std::string stream = client_frame(2, "one") + client_frame(2, std::string(300, 'z'), false) + client_frame(9, "") +
                       client_frame(0, "end") + client_frame(8, close_body(1001));
  auto whole = events_of(stream);
  // Feed it as a session does: a growing buffer of what has arrived, consumed as frames complete.
  FrameReader reader(1000000);
  std::string pending;
  std::vector<std::string> got;
  for (char c : stream) {
    pending += c;
    for (;;) {
      // The pointer is taken anew for each call, since appending may move the buffer and erasing
      // shifts its contents.
      Step s = reader.next(pending.data(), pending.size());
      if (s.kind == Step::more) break;
      if (s.kind == Step::message) got.push_back("m:" + std::string(s.payload));
      if (s.kind == Step::ping) got.push_back("ping:" + std::string(s.payload));
      if (s.kind == Step::close) got.push_back("close:" + std::to_string(s.code));
      // Erasing comes last, after the payload has been copied into got, so a payload that points
      // into the buffer is still intact when read.
      pending.erase(0, s.used);
    }
  }
  EXPECT_EQ(got, whole);
  // Comparing the two runs would not notice an event that both lost. The count pins the four:
  // "one", the ping, the joined message of 303 bytes and the close.
  EXPECT_EQ(got.size(), 4u);
}

TEST(FrameWriting, HeadersAndFrames) {
  for (std::size_t n : {0u, 1u, 125u, 126u, 65535u, 65536u, 2097152u}) {
    auto frame = make_binary_frame(std::string(n, 'q'));
    // The header grows from 2 to 4 to 10 bytes at the length edges, while size() counts the
    // payload alone.
    EXPECT_EQ(frame->header, n < 126 ? 2u : n <= 65535 ? 4u : 10u) << n;
    EXPECT_EQ(frame->size(), n);
    EXPECT_EQ(static_cast<unsigned char>(frame->wire[0]), 0x82) << "FIN and binary";
    EXPECT_EQ(static_cast<unsigned char>(frame->wire[1]) & 0x80, 0) << "servers never mask";
  }
  // 0x88 is FIN with the close opcode, then length 2, then 1001 as 0x03 0xe9.
  EXPECT_EQ(ws::encode_close(1001), std::string("\x88\x02\x03\xe9", 4));
  // No status means an empty body. The explicit length 2 is needed because the literal holds a
  // zero byte.
  EXPECT_EQ(ws::encode_close(ws::kNoStatus), std::string("\x88\x00", 2));
  // The accepted text mixes sequences of one, two, three and four bytes.
  EXPECT_TRUE(ws::valid_utf8("Atelier d’écriture 🖋"));
  EXPECT_FALSE(ws::valid_utf8("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(ws::valid_utf8("\xc0\xaf"));      // overlong
}

http::request<http::empty_body> upgrade(const std::string& key, const std::string& version = "13") {
  http::request<http::empty_body> req{http::verb::get, "/relay/x", 11};
  req.set(http::field::host, "relay");
  req.set(http::field::upgrade, "websocket");
  // Upgrade is one item of a list here, so a check that compared the whole header value would
  // refuse this request.
  req.set(http::field::connection, "keep-alive, Upgrade");
  // An empty key leaves the header out altogether, whereas an empty version is still sent as an
  // empty header.
  if (!key.empty()) req.set(http::field::sec_websocket_key, key);
  req.set(http::field::sec_websocket_version, version);
  return req;
}

TEST(Handshake, KeysVersionsAndTheAcceptValue) {
  // The example of the protocol's own definition.
  EXPECT_EQ(accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  auto ok = check_upgrade(upgrade("dGhlIHNhbXBsZSBub25jZQ=="));
  // The status unknown stands for "not refused"; accept then holds the value for the reply.
  EXPECT_EQ(ok.refusal, http::status::unknown);
  EXPECT_EQ(ok.accept, "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
  // A valid key is 16 bytes in base64, thus 24 characters with "==" at the end. The bad rows drop
  // one or both padding signs or put in a character outside the alphabet. A good key with a wrong
  // version gets a different status, upgrade_required.
  struct Case {
    std::string key, version;
    http::status refusal;
  } cases[] = {
      {"", "13", http::status::bad_request},
      {"dGhlIHNhbXBsZSBub25jZQ=", "13", http::status::bad_request},
      {"dGhlIHNhbXBsZSBub25jZQ", "13", http::status::bad_request},
      {"dGhlIHNhbXBsZSBub25jZ!==", "13", http::status::bad_request},
      {"dGhlIHNhbXBsZSBub25jZQ==", "8", http::status::upgrade_required},
      {"dGhlIHNhbXBsZSBub25jZQ==", "", http::status::upgrade_required},
  };
  for (const auto& c : cases) EXPECT_EQ(check_upgrade(upgrade(c.key, c.version)).refusal, c.refusal) << c.key << " " << c.version;
  auto res = switching_protocols(upgrade("dGhlIHNhbXBsZSBub25jZQ=="), ok.accept);
  EXPECT_EQ(res.result(), http::status::switching_protocols);
  EXPECT_EQ(res[http::field::sec_websocket_accept], ok.accept);
  // Looking up an absent field yields an empty string, so this holds when the header is not sent.
  EXPECT_EQ(res[http::field::sec_websocket_protocol], "") << "no subprotocol is chosen";
}

}  // namespace
}  // namespace mirl::server
