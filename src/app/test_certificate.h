// The test build's trust in a relay certificate made for the test. The relay
// of an end-to-end run listens on loopback with a self-signed certificate
// that no system store knows; only the test build, and only when the test
// names the file, accepts it, and only for the relay binding's host. The
// shipped program trusts the system's certificate authorities alone.
#pragma once

#include <string>

#include <webkit2/webkit2.h>

namespace mirl {

#ifdef MIRL_TEST_BUILD
/// Trusts the certificate in the PEM file named by MIRL_TEST_RELAY_CERT for
/// `relay_binding`'s host; does nothing when the variable is unset.
void trust_test_relay_certificate(WebKitWebContext* context, const std::string& relay_binding);
#else
inline void trust_test_relay_certificate(WebKitWebContext*, const std::string&) {}
#endif

}  // namespace mirl
