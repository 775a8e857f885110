// Client frames as the relay reads them: what it makes of a byte stream must
// not depend on how the stream was cut into reads, and no payload may leave
// the bytes it came from or exceed the bound.
// fuzz-sources: server/ws_frames.cpp
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ws_frames.h"

using mirl::server::ws::FrameReader;
using mirl::server::ws::Step;

namespace {

constexpr std::size_t kMax = 4096;

#define CHECK(x) \
  if (!(x)) std::abort()

// The events of a stream fed in pieces of the given sizes (0: all at once).
std::vector<std::string> events(std::string bytes, const std::uint8_t* cuts, std::size_t ncuts) {
  FrameReader reader(kMax);
  std::vector<std::string> out;
  std::string pending;
  std::size_t fed = 0, cut = 0;
  while (fed < bytes.size()) {
    std::size_t n = ncuts ? 1 + cuts[cut++ % ncuts] % 64 : bytes.size();
    n = std::min(n, bytes.size() - fed);
    pending.append(bytes, fed, n);
    fed += n;
    for (;;) {
      Step s = reader.next(pending.data(), pending.size());
      if (s.kind == Step::more) break;
      if (s.kind == Step::fail) {
        out.push_back("fail" + std::to_string(s.code));
        return out;
      }
      CHECK(s.used > 0 && s.used <= pending.size());
      if (s.kind == Step::message) CHECK(s.payload.size() <= kMax);
      if (s.kind == Step::ping || s.kind == Step::pong) CHECK(s.payload.size() <= 125);
      if (s.kind != Step::nothing) out.push_back(std::to_string(s.kind) + ":" + std::string(s.payload) + ":" +
                                                 std::to_string(s.code) + (s.text ? "t" : ""));
      pending.erase(0, s.used);
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first bytes say how to cut the rest into reads.
  std::size_t ncuts = data[0] % 8;
  if (size < 1 + ncuts) return 0;
  std::string stream(reinterpret_cast<const char*>(data) + 1 + ncuts, size - 1 - ncuts);
  auto whole = events(stream, nullptr, 0);
  auto pieces = events(stream, data + 1, ncuts);
  // A stream that ends mid-frame has the same events either way.
  CHECK(whole == pieces);
  return 0;
}
