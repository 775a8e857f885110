/*
 * Builds the server's short text answers; prepare_payload() comes last because it derives the
 * length from the body, and callers may still replace headers afterwards.
 */
#include "http_session.h"

namespace mirl::server {

http::response<http::string_body> text_response(http::status status, unsigned version, bool keep_alive,
                                                std::string body) {
  http::response<http::string_body> res{status, version};
  res.set(http::field::content_type, "text/plain;charset=utf-8");
  res.set("X-Content-Type-Options", "nosniff");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(keep_alive);
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

}  // namespace mirl::server
