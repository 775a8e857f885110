// The fixed bounds of the relay. Operators tune the rest through options.
#pragma once

#include <chrono>
#include <cstddef>

namespace mirl::server {

/// Largest sealed frame a page ever sends.
inline constexpr std::size_t kEnvelopeMaxBytes = 2097152;
/// Slack above the envelope bound, so a frame the pages consider valid is never cut.
inline constexpr std::size_t kFrameMarginBytes = 4096;
/// Frames above this close the connection (WebSocket "message too big").
inline constexpr std::size_t kMaxFrameBytes = kEnvelopeMaxBytes + kFrameMarginBytes;

/// Per-connection send queue: a reader that lets more than this pile up is dropped.
inline constexpr std::size_t kSendQueueMaxFrames = 1024;
inline constexpr std::size_t kSendQueueMaxBytes = 16u * 1024 * 1024;
/// A write that makes no progress for this long means the peer stopped reading.
inline constexpr std::chrono::seconds kWriteStallTimeout{30};

/// Request line plus headers of one HTTP request.
inline constexpr std::size_t kMaxRequestHeaderBytes = 8192;
/// Time to send a whole request (or the TLS handshake) before the connection is dropped.
inline constexpr std::chrono::seconds kRequestTimeout{30};
/// Time to finish the WebSocket handshake after the upgrade request.
inline constexpr std::chrono::seconds kUpgradeTimeout{15};

/// Bytes of PUBLISH commands waiting for Redis; above it frames to other nodes are dropped.
inline constexpr std::size_t kRedisPendingMaxBytes = 64u * 1024 * 1024;
/// Delay between attempts to reach Redis again.
inline constexpr std::chrono::seconds kRedisRetryDelay{1};
/// A Redis connection that does not come up, or answer a ping, within this is torn down.
inline constexpr std::chrono::seconds kRedisTimeout{5};
/// Channels named in one SUBSCRIBE command when re-subscribing after a reconnect.
inline constexpr std::size_t kRedisSubscribeBatch = 512;

/// File descriptors kept for the listener, Redis, logs and the web root's loading.
inline constexpr std::size_t kReservedDescriptors = 64;

}  // namespace mirl::server
