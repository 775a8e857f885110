#include "app/scheme.h"

#include "app/assets.h"
#include "app/test_timing.h"

namespace mirl {
namespace {

void serve_request(WebKitURISchemeRequest* request, gpointer user) {
  const std::string& policy = *static_cast<const std::string*>(user);
  static bool first = true;
  if (first) timing_mark("first-asset-requested");
  first = false;
  auto served = serve_asset(request_path_of(webkit_uri_scheme_request_get_uri(request)), policy);
  if (!served) {
    g_autoptr(GError) error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Asset unavailable");
    webkit_uri_scheme_request_finish_error(request, error);
    return;
  }
  // The body lives in the bytes, and the bytes as long as the stream reads them.
  auto* body = new std::string(std::move(served->body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                                       [](gpointer b) { delete static_cast<std::string*>(b); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, served->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", served->content_type.c_str());
  if (!served->policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", served->policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::string policy) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Secure: the page needs Web Crypto, IndexedDB and Web Locks, which only secure contexts get.
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  // CORS-enabled: module scripts and module workers are fetched in CORS mode.
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
  webkit_web_context_register_uri_scheme(context, "app", serve_request, new std::string(std::move(policy)),
                                         [](gpointer p) { delete static_cast<std::string*>(p); });
}

}  // namespace mirl
