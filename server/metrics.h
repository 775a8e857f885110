// Counters for /metrics: sizes and totals only, never a room name or a byte of content.
#pragma once

#include <cstdint>
#include <string>

namespace mirl::server {

/// Every counter of one node. Touched only from the event loop.
struct Metrics {
  std::uint64_t connections = 0;        // open TCP connections, HTTP and relay
  std::uint64_t relay_connections = 0;  // open WebSocket connections
  std::uint64_t rooms = 0;              // rooms with a connection on this node
  std::uint64_t frames_in = 0;
  std::uint64_t bytes_in = 0;
  std::uint64_t frames_out = 0;
  std::uint64_t bytes_out = 0;
  std::uint64_t queued_bytes = 0;       // waiting in send queues (a shared frame counts per queue)
  std::uint64_t slow_reader_drops = 0;  // connections dropped for not reading
  std::uint64_t protocol_closes = 0;    // text frames, oversized frames, broken WebSocket
  std::uint64_t refused_upgrades = 0;   // bad room, limits, draining
  std::uint64_t refused_connections = 0;
  bool redis_configured = false;
  bool redis_up = false;
  std::uint64_t redis_frames_out = 0;
  std::uint64_t redis_frames_in = 0;
  std::uint64_t redis_drops = 0;  // frames not passed on to other nodes
};

/// The metrics as text, one "name value" line each.
std::string render_metrics(const Metrics& m);

}  // namespace mirl::server
