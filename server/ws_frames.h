// The WebSocket framing the relay speaks: client frames in (masked, no
// extensions), server frames out. Only what a relay of binary messages needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirl::server::ws {

// Close codes the relay sends or checks.
inline constexpr std::uint16_t kNormalClosure = 1000;
inline constexpr std::uint16_t kGoingAway = 1001;
inline constexpr std::uint16_t kProtocolError = 1002;
inline constexpr std::uint16_t kUnsupportedData = 1003;
inline constexpr std::uint16_t kNoStatus = 1005;
inline constexpr std::uint16_t kInvalidPayload = 1007;
inline constexpr std::uint16_t kMessageTooBig = 1009;

enum class Opcode : std::uint8_t { continuation = 0, text = 1, binary = 2, close = 8, ping = 9, pong = 10 };

/// Largest header of a server frame.
inline constexpr std::size_t kMaxHeaderBytes = 10;

/// One step of reading.
struct Step {
  enum Kind {
    more,     // the next frame is not complete yet: nothing used
    nothing,  // a frame was used without an event (a fragment of a message)
    message,  // a whole message
    ping,
    pong,
    close,  // the peer closes: `code` (kNoStatus when it gave none), `payload` its reason
    fail,   // the peer broke the protocol: close with `code`
  } kind = more;
  std::size_t used = 0;
  std::string_view payload;
  bool text = false;
  std::uint16_t code = 0;
};

/// Reads the frames a client sends. Payloads are unmasked in place; a step's
/// `payload` lies in the input or in the reader, and lasts until the next call.
class FrameReader {
 public:
  explicit FrameReader(std::size_t max_message) : max_(max_message) {}

  /// One step over the bytes at `data`. After `fail` the stream is broken:
  /// read no further.
  Step next(char* data, std::size_t size);

 private:
  std::size_t max_;
  bool assembling_ = false;  // between the first fragment of a message and its last
  bool assembling_text_ = false;
  std::string message_;
};

/// True for the close codes a peer may send.
bool valid_close_code(std::uint16_t code);

/// True when `text` is well-formed UTF-8.
bool valid_utf8(std::string_view text);

/// Size of the header of a server frame carrying `payload_size` bytes.
std::size_t header_size(std::size_t payload_size);

/// Writes that header (FIN set, unmasked) at `out`; answers its size.
std::size_t write_header(char* out, Opcode op, std::size_t payload_size);

/// A whole server frame.
std::string encode(Opcode op, std::string_view payload);

/// A close frame with `code` (none for kNoStatus).
std::string encode_close(std::uint16_t code);

}  // namespace mirl::server::ws
