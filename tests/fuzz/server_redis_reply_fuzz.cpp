// What comes back from Redis on the subscriber connection, read by the same
// reader and reply builders the connection uses, then taken apart into relayed frames.
// fuzz-sources: server/pubsub.cpp server/room_name.cpp
// fuzz-packages: hiredis
#include <hiredis/hiredis.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "pubsub.h"
#include "relay_limits.h"
#include "room_name.h"

using namespace mirl::server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  redisReader* reader = redisReaderCreateWithFunctions(bounded_reply_functions());
  redisReaderFeed(reader, reinterpret_cast<const char*>(data), size);
  NodeId self{};
  for (int i = 0; i < 64; ++i) {
    void* out = nullptr;
    if (redisReaderGetReply(reader, &out) != REDIS_OK || !out) break;
    auto* reply = static_cast<redisReply*>(out);
    PubsubEvent event = classify_reply(reply);
    if (auto frame = relayed_frame(event, self)) {
      if (frame->frame.size() > kMaxFrameBytes || !is_room_name(frame->room)) std::abort();
    }
    free_bounded_reply(reply);
  }
  redisReaderFree(reader);
  return 0;
}
