/*
 * Makes one TLS exception in the web context, for the host parsed out of the relay address. An
 * unreadable file or an address without a host leaves the context unchanged and costs a line on
 * standard error.
 */
#ifdef MIRL_TEST_BUILD

#include "app/test_certificate.h"

#include <cstdio>

namespace mirl {

void trust_test_relay_certificate(WebKitWebContext* context, const std::string& relay_binding) {
  const char* file = g_getenv("MIRL_TEST_RELAY_CERT");
  if (!file || !*file) return;
  g_autoptr(GUri) uri = g_uri_parse(relay_binding.c_str(), G_URI_FLAGS_NONE, nullptr);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GTlsCertificate) certificate = g_tls_certificate_new_from_file(file, &error);
  if (!uri || !g_uri_get_host(uri) || !certificate) {
    std::fprintf(stderr, "mirl-test: test relay certificate not trusted: %s\n", error ? error->message : "no relay host");
    return;
  }
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, g_uri_get_host(uri));
}

}  // namespace mirl

#endif
