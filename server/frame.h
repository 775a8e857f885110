// One relayed frame: opaque sealed bytes, shared by every queue it waits in.
#pragma once

#include <memory>
#include <string>

namespace mirl::server {

/// The bytes of one binary WebSocket message, never looked into.
struct Frame {
  std::string bytes;
};

using FramePtr = std::shared_ptr<const Frame>;

}  // namespace mirl::server
