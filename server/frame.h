// One relayed frame: opaque sealed bytes, framed once and shared by every
// queue it waits in.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ws_frames.h"

namespace mirl::server {

/// A binary WebSocket message as it goes out: header, then the bytes, never looked into.
struct Frame {
  std::string wire;
  std::size_t header = 0;

  std::string_view payload() const { return std::string_view(wire).substr(header); }
  std::size_t size() const { return wire.size() - header; }
};

using FramePtr = std::shared_ptr<const Frame>;

/// Frames `payload` as one binary message.
inline FramePtr make_binary_frame(std::string_view payload) {
  auto f = std::make_shared<Frame>();
  f->wire.resize(ws::header_size(payload.size()) + payload.size());
  f->header = ws::write_header(f->wire.data(), ws::Opcode::binary, payload.size());
  f->wire.replace(f->header, payload.size(), payload);
  return f;
}

/// A control frame (ping, pong, close) ready to send.
inline FramePtr make_control_frame(std::string wire) {
  auto f = std::make_shared<Frame>();
  f->wire = std::move(wire);
  f->header = f->wire.size();
  return f;
}

}  // namespace mirl::server
