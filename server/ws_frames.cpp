/*
 * Parses client frames out of a buffer the caller owns and builds the frames sent back.
 * FrameReader::next handles at most one frame per call: the caller drops `used` bytes and calls
 * again, and on `more` it keeps the bytes and returns with further ones appended. Between calls
 * the reader remembers only a message split into fragments; everything else is parsed afresh from
 * the frame's first byte. On the sending side, encode relies on header_size and write_header
 * switching forms at the same lengths.
 */
#include "ws_frames.h"

#include <cstring>

namespace mirl::server::ws {
namespace {

// The pattern is the key twice; as 8 is a multiple of 4, every block starts at key byte 0 and the
// tail can go on with i & 3. memcpy allows any alignment, and byte order does not matter because
// data and pattern are loaded the same way.
void unmask(char* p, std::size_t n, const unsigned char key[4]) {
  // Eight bytes at a time: frames of a megabyte are common enough.
  std::uint64_t k8;
  unsigned char pattern[8];
  for (int i = 0; i < 8; ++i) pattern[i] = key[i & 3];
  std::memcpy(&k8, pattern, 8);
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    v ^= k8;
    std::memcpy(p + i, &v, 8);
  }
  for (; i < n; ++i) p[i] = static_cast<char>(p[i] ^ key[i & 3]);
}

Step failure(std::uint16_t code) {
  Step s;
  s.kind = Step::fail;
  s.code = code;
  return s;
}

}  // namespace

// 1005, 1006 and 1015 are left out because the protocol reserves them for local reporting and they
// may not travel in a frame. 3000 to 4999 belong to libraries and applications.
bool valid_close_code(std::uint16_t code) {
  return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1014) || (code >= 3000 && code <= 4999);
}

// Collects the code point from the lead byte and its continuation bytes: e2 82 ac gives 2, then
// 0x82, then 0x20ac. A sequence cut off at the end counts as malformed, so pass whole texts, not
// pieces.
bool valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size(), i = 0;
  while (i < n) {
    unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned min;
    if ((c & 0xe0) == 0xc0) {
      len = 2;
      min = 0x80;
      c &= 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
      len = 3;
      min = 0x800;
      c &= 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
      len = 4;
      min = 0x10000;
      c &= 0x07;
    } else {
      return false;
    }
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xc0) != 0x80) return false;
      c = (c << 6) | (s[i + k] & 0x3f);
    }
    // `min` rejects overlong forms: c1 bf decodes to 0x7f, which fits in one byte, so it is below
    // 0x80 and fails. Surrogates and values above 0x10ffff are not characters either.
    if (c < min || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
    i += len;
  }
  return true;
}

Step FrameReader::next(char* data, std::size_t size) {
  if (size < 2) return Step{};
  auto b0 = static_cast<unsigned char>(data[0]);
  auto b1 = static_cast<unsigned char>(data[1]);
  bool fin = b0 & 0x80;
  unsigned op = b0 & 0x0f;
  // No extension was agreed, so no reserved bit may be set; clients always mask.
  if (b0 & 0x70) return failure(kProtocolError);
  // Opcodes 3 to 7 and 11 to 15 are reserved by the protocol.
  if (!(op <= 2 || (op >= 8 && op <= 10))) return failure(kProtocolError);
  if (!(b1 & 0x80)) return failure(kProtocolError);
  std::size_t pos = 2;
  // Up to 125 this is the length itself; 126 announces two more length bytes and 127 eight, high
  // byte first. After 126, the bytes 01 2c mean 300.
  std::uint64_t len = b1 & 0x7f;
  if (len == 126) {
    if (size < 4) return Step{};
    len = (std::uint64_t(static_cast<unsigned char>(data[2])) << 8) | static_cast<unsigned char>(data[3]);
    pos = 4;
  } else if (len == 127) {
    if (size < 10) return Step{};
    len = 0;
    for (int i = 0; i < 8; ++i) len = (len << 8) | static_cast<unsigned char>(data[2 + i]);
    // The protocol requires the top bit to be zero. It also keeps the sum with the assembled size
    // below from wrapping around.
    if (len >> 63) return failure(kProtocolError);
    pos = 10;
  }
  bool control = op >= 8;
  // Control frames may arrive between the fragments of a message, so they skip the assembly checks
  // and leave `message_` alone.
  if (control && (!fin || len > 125)) return failure(kProtocolError);
  if (!control) {
    // A continuation needs a message under way, and a new text or binary frame may not start
    // inside one.
    if (op == 0 && !assembling_) return failure(kProtocolError);
    if (op != 0 && assembling_) return failure(kProtocolError);
    // Refused before its bytes arrive, so an oversized frame is never buffered.
    std::uint64_t total = len + (assembling_ ? message_.size() : 0);
    if (total > max_) return failure(kMessageTooBig);
  }
  // Written as subtractions so that a huge `len` cannot overflow a sum. Nothing is unmasked before
  // the frame is complete: unmasking works in place, and a second pass over the same bytes would
  // mask them again.
  if (size - pos < 4 || size - pos - 4 < len) return Step{};
  unsigned char key[4];
  std::memcpy(key, data + pos, 4);
  char* payload = data + pos + 4;
  auto n = static_cast<std::size_t>(len);
  unmask(payload, n, key);
  Step step;
  step.used = pos + 4 + n;
  std::string_view body(payload, n);
  switch (static_cast<Opcode>(op)) {
    case Opcode::ping:
      step.kind = Step::ping;
      step.payload = body;
      return step;
    case Opcode::pong:
      step.kind = Step::pong;
      step.payload = body;
      return step;
    case Opcode::close: {
      // A close body is empty or starts with a two-byte code, so a single byte cannot be right.
      if (n == 1) return failure(kProtocolError);
      step.kind = Step::close;
      step.code = kNoStatus;
      if (n >= 2) {
        step.code = static_cast<std::uint16_t>((static_cast<unsigned char>(body[0]) << 8) |
                                               static_cast<unsigned char>(body[1]));
        if (!valid_close_code(step.code)) return failure(kProtocolError);
        step.payload = body.substr(2);
        if (!valid_utf8(step.payload)) return failure(kInvalidPayload);
      }
      return step;
    }
    default:
      break;
  }
  // An unfragmented message is answered straight from the input buffer, without a copy.
  if (fin && !assembling_) {
    step.kind = Step::message;
    step.payload = body;
    step.text = op == 1;
    return step;
  }
  if (!assembling_) {
    assembling_ = true;
    // Only the first fragment tells text from binary; the later ones carry opcode 0, so the kind
    // is kept for the final step.
    assembling_text_ = op == 1;
    message_.clear();
  }
  message_.append(body);
  if (!fin) {
    step.kind = Step::nothing;
    return step;
  }
  // `message_` keeps its bytes because the payload points into them; the first fragment of the
  // next message clears it.
  assembling_ = false;
  step.kind = Step::message;
  step.payload = message_;
  step.text = assembling_text_;
  return step;
}

std::size_t header_size(std::size_t n) { return n < 126 ? 2 : n <= 0xffff ? 4 : 10; }

// `out` needs room for header_size(n) bytes. A binary frame of 300 bytes begins 82 7e 01 2c.
std::size_t write_header(char* out, Opcode op, std::size_t n) {
  out[0] = static_cast<char>(0x80 | static_cast<unsigned>(op));
  if (n < 126) {
    out[1] = static_cast<char>(n);
    return 2;
  }
  if (n <= 0xffff) {
    out[1] = 126;
    out[2] = static_cast<char>(n >> 8);
    out[3] = static_cast<char>(n & 0xff);
    return 4;
  }
  out[1] = 127;
  for (int i = 0; i < 8; ++i) out[2 + i] = static_cast<char>((std::uint64_t(n) >> (56 - 8 * i)) & 0xff);
  return 10;
}

std::string encode(Opcode op, std::string_view payload) {
  std::string out(header_size(payload.size()) + payload.size(), '\0');
  std::size_t h = write_header(out.data(), op, payload.size());
  std::memcpy(out.data() + h, payload.data(), payload.size());
  return out;
}

std::string encode_close(std::uint16_t code) {
  if (code == kNoStatus) return encode(Opcode::close, {});
  // High byte first: 1000 becomes 03 e8.
  char body[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xff)};
  return encode(Opcode::close, std::string_view(body, 2));
}

}  // namespace mirl::server::ws
