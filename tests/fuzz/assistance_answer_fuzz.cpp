// fuzz-sources: src/assistance_contract.cpp src/assistance_program.cpp src/base/json_strict.cpp src/base/ids.cpp src/base/utf8.cpp src/base/files.cpp src/base/random.cpp
// fuzz-packages: glib-2.0
// What the host reads from the assistance program (its ready line, arriving
// in pieces, and the bodies of its answers) and the page's argument record of
// assistance_request. Any bytes, never a crash; what is accepted keeps the
// promises the relay relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assistance_contract.h"
#include "assistance_program.h"
#include "base/json_strict.h"
#include "base/utf8.h"

namespace a = mirl::assistance;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);

  // The ready line, cut where the first byte says.
  a::ReadyLineReader reader;
  std::size_t cut = size ? data[0] % (size + 1) : 0;
  auto state = reader.feed(input.substr(0, cut));
  if (state == a::ReadyLineReader::State::Waiting) state = reader.feed(input.substr(cut));
  if (state == a::ReadyLineReader::State::Complete) {
    auto line = input.substr(0, input.find('\n'));
    if (reader.port() == 0 || line.size() > a::kMaxReadyLine + 1 || a::parse_ready_line(line) != reader.port()) std::abort();
  }

  if (auto session = a::read_session_answer(input)) {
    if (!a::is_request_id(session.value->token)) std::abort();
    auto rewritten = a::with_session_token(session.value->object, std::string(64, 'f'));
    auto again = a::read_session_answer(rewritten);
    if (again) std::abort();  // the page's token is no program token
  }
  if (auto authorization = a::read_authorization_answer(input, "auth.example.test")) {
    const std::string& url = authorization.value->url;
    if (!a::is_authorization_address(url, "auth.example.test") ||
        authorization.value->bare != "https://auth.example.test/api/accounts/authorize" ||
        url.find('#') != std::string::npos)
      std::abort();
  }
  if (auto args = mirl::parse_json_strict(input, {32, 1 << 20})) {
    if (auto request = a::read_relay_request(*args)) {
      bool connection = request.value->action == a::Action::Connection;
      if (!a::is_request_id(request.value->request_id) || connection == request.value->body.has_value() ||
          (request.value->recover && !connection) ||
          (request.value->body && (request.value->body->size() > a::kMaxRequestBody || !mirl::is_utf8(*request.value->body))))
        std::abort();
    }
  }
  return 0;
}
