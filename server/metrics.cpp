/*
 * Writes the counters in the Prometheus text format, each as a TYPE line followed by its value. It
 * only reads the struct, so the figures are those of the moment of the call.
 */
#include "metrics.h"

namespace mirl::server {

std::string render_metrics(const Metrics& m) {
  std::string out;
  // The type comes first in the arguments but last in the output: ("gauge", "mirl_rooms", 3) gives
  // "# TYPE mirl_rooms gauge", then "mirl_rooms 3".
  auto line = [&](const char* type, const char* name, std::uint64_t value) {
    out += "# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
    out += name;
    out += ' ';
    out += std::to_string(value);
    out += '\n';
  };
  line("gauge", "mirl_connections", m.connections);
  line("gauge", "mirl_relay_connections", m.relay_connections);
  line("gauge", "mirl_rooms", m.rooms);
  line("counter", "mirl_frames_in_total", m.frames_in);
  line("counter", "mirl_bytes_in_total", m.bytes_in);
  line("counter", "mirl_frames_out_total", m.frames_out);
  line("counter", "mirl_bytes_out_total", m.bytes_out);
  line("gauge", "mirl_queued_bytes", m.queued_bytes);
  line("counter", "mirl_slow_reader_drops_total", m.slow_reader_drops);
  line("counter", "mirl_protocol_closes_total", m.protocol_closes);
  line("counter", "mirl_refused_upgrades_total", m.refused_upgrades);
  line("counter", "mirl_refused_connections_total", m.refused_connections);
  // Without Redis these names are left out altogether, so a missing mirl_redis_up differs from one
  // that reads 0.
  if (m.redis_configured) {
    line("gauge", "mirl_redis_up", m.redis_up ? 1 : 0);
    line("counter", "mirl_redis_frames_out_total", m.redis_frames_out);
    line("counter", "mirl_redis_frames_in_total", m.redis_frames_in);
    line("counter", "mirl_redis_drops_total", m.redis_drops);
  }
  return out;
}

}  // namespace mirl::server
