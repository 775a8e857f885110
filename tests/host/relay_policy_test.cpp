/*
 * Checks how a relay origin becomes a WebSocket address, how that address is read back from a
 * marker in the executable, and how it enters the page's content security policy. An https origin
 * is validated and turned into a wss binding, and the binding is checked again in its final form.
 * The policy rewrite then adds it to the connection sources, provided the existing directive is
 * exactly the expected one. The remaining tests fix the text of the injected script and the place
 * of script hashes in the policy.
 */
#include <gtest/gtest.h>

#include "app/marker.h"
#include "app/policy.h"
#include "relay_config.h"

namespace mirl {
namespace {

// The policies below spell this address out, so both must change together.
constexpr const char* kGateway = "https://arweave.net";

// Folds the address or the error into one string, so a single table can hold both outcomes and a
// wrong refusal reason fails as well.
std::string relay_of(const std::string& origin) {
  auto r = validate_relay_origin(origin);
  return r ? *r.value : "refused: " + r.error;
}

// An accepted origin changes scheme to wss, keeps its port and gains "/relay"; one trailing slash
// makes no difference. Port 443 is refused because it is the https default, which a canonical
// address leaves out, and "127.1" because it is shorthand for 127.0.0.1. Port 99999 exceeds 65535
// and so does not parse at all.
TEST(RelayOrigin, CanonicalOriginsAndRefusals) {
  struct Case {
    const char* origin;
    std::string expected;
  } cases[] = {
      {"https://relay.example.org", "wss://relay.example.org/relay"},
      {"https://relay.example.org/", "wss://relay.example.org/relay"},
      {"https://relay.example.org:8443", "wss://relay.example.org:8443/relay"},
      {"https://relay.example.org:8443/", "wss://relay.example.org:8443/relay"},
      {"https://127.0.0.1:9000", "wss://127.0.0.1:9000/relay"},
      {"https://[::1]:9000", "wss://[::1]:9000/relay"},
      {"https://Relay.example.org", std::string("refused: ") + kRelayNotCanonical},
      {"https://relay.example.org:443", std::string("refused: ") + kRelayNotCanonical},
      {"https://relay.example.org/relay", std::string("refused: ") + kRelayNotCanonical},
      {"http://relay.example.org", std::string("refused: ") + kRelayNotCanonical},
      {"https://127.1", std::string("refused: ") + kRelayNotCanonical},
      {"https://user@relay.example.org", std::string("refused: ") + kRelayBadCharacters},
      {"https://relay.example.org?x", std::string("refused: ") + kRelayBadCharacters},
      {"https://relay example.org", std::string("refused: ") + kRelayBadCharacters},
      {"https://relay.example.org:99999", std::string("refused: ") + kRelayUnparsable},
      {"https://", std::string("refused: ") + kRelayUnparsable},
  };
  for (const auto& c : cases) EXPECT_EQ(relay_of(c.origin), c.expected) << c.origin;
}

// Takes the finished wss address, not the https origin. Nothing is corrected here: capitals, a
// trailing slash or an empty host are each enough to refuse.
TEST(RelayBinding, OnlyTheExactCanonicalBindingHolds) {
  EXPECT_TRUE(check_relay_binding("wss://relay.example.org/relay"));
  EXPECT_TRUE(check_relay_binding("wss://relay.example.org:8443/relay"));
  for (const char* bad : {"wss://Relay.example.org/relay", "wss://relay.example.org./x/relay",
                          "wss://relay.example.org/relay?x", "wss://me@relay.example.org/relay",
                          "ws://relay.example.org/relay", "wss://relay.example.org/relay/", "wss:///relay"})
    EXPECT_FALSE(check_relay_binding(bad)) << bad;
}

// A well-formed marker yields the text between prefix and suffix; anything else yields no value.
TEST(BindingMarker, PrefixAndSuffixAreRequired) {
  EXPECT_EQ(parse_binding_marker("MIRL_NATIVE_RELAY_BINDING=wss://a.b/relay|END_MIRL_NATIVE_RELAY_BINDING|"),
            "wss://a.b/relay");
  // An empty binding is still a value, so callers can tell it from a malformed marker.
  EXPECT_EQ(parse_binding_marker("MIRL_NATIVE_RELAY_BINDING=|END_MIRL_NATIVE_RELAY_BINDING|"), "");
  // Among these are a stray character before the prefix and a suffix without its closing bar: both
  // ends must match completely.
  for (const char* bad : {"", "MIRL_NATIVE_RELAY_BINDING", "MIRL_NATIVE_RELAY_BINDING=wss://a.b/relay",
                          "XMIRL_NATIVE_RELAY_BINDING=wss://a.b/relay|END_MIRL_NATIVE_RELAY_BINDING|",
                          "MIRL_NATIVE_RELAY_BINDING=wss://a.b/relay|END_MIRL_NATIVE_RELAY_BINDING"})
    EXPECT_FALSE(parse_binding_marker(bad).has_value()) << bad;
  // The marker the executable carries is read and passes its own check.
  auto built = parse_binding_marker(read_binding_marker());
  // The test executable therefore has to be built with a canonical relay binding; an empty or
  // malformed one fails here.
  ASSERT_TRUE(built.has_value());
  EXPECT_TRUE(check_relay_binding(*built));
}

// Fixes the gateway and the relay so that the tests vary only the policy, and returns a refusal as
// text in the same way as relay_of.
std::string rewritten(const std::string& policy) {
  auto r = rewrite_policy(policy, kGateway, "wss://relay.example.org/relay");
  return r ? *r.value : "refused: " + r.error;
}

// Directives keep their order, empty ones disappear, and the rest are joined by "; " with none at
// the end. In the last input the literal is split after \xa0 because the "d" that follows is a
// hexadecimal digit and would be read as part of the escape.
TEST(PolicyRewrite, AddsTheRelayAndNormalisesSeparators) {
  // The relay source ends in a slash that the binding passed in does not have.
  const std::string relay_src = "connect-src 'self' https://arweave.net wss://relay.example.org/relay/";
  EXPECT_EQ(rewritten(configured_policy(kGateway)),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
            "img-src 'self' blob: data:; " + relay_src +
                "; worker-src 'self'; object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'");
  EXPECT_EQ(rewritten("connect-src 'self' https://arweave.net;default-src 'self'"), relay_src + "; default-src 'self'");
  EXPECT_EQ(rewritten("  default-src 'self'  ;;  connect-src 'self' https://arweave.net ; "),
            "default-src 'self'; " + relay_src);
  // Non-breaking spaces count as white space when trimming.
  EXPECT_EQ(rewritten("\xc2\xa0" "default-src 'self'\xe2\x80\x83; connect-src 'self' https://arweave.net"),
            "default-src 'self'; " + relay_src);
}

// The directive must match character for character: a doubled space, a repeated directive, an
// extra source or a slash after the gateway is refused, not repaired.
TEST(PolicyRewrite, RefusesAnyOtherConnectionPolicy) {
  const std::string unexpected = std::string("refused: ") + kUnexpectedConnectionPolicy;
  for (const char* bad : {"connect-src 'self'  https://arweave.net",
                          "connect-src 'self' https://arweave.net; connect-src 'self' https://arweave.net",
                          "connect-src 'self' https://arweave.net https://other.example", "connect-src *",
                          "connect-src 'self' https://arweave.net/"})
    EXPECT_EQ(rewritten(bad), unexpected) << bad;
  EXPECT_EQ(rewritten("connect-src 'self' https://arweave.net x"), unexpected);
  // A policy with no connect-src at all gets its own error, apart from one whose connect-src is
  // unexpected.
  EXPECT_EQ(rewritten("default-src 'self'"), std::string("refused: ") + kMissingConnectionPolicy);
  EXPECT_EQ(rewritten(""), std::string("refused: ") + kMissingConnectionPolicy);
}

// Compares the whole script, so a change of spacing or order fails. Text values are quoted and the
// two flags are bare booleans: true goes to copies and false to export, which would expose a swap.
// Each property is neither writable nor configurable, so later page scripts cannot change it.
TEST(PolicyScript, ExactText) {
  std::string id(64, 'a');
  EXPECT_EQ(policy_script(id, "wss://r.example/relay", "desktop", true, false),
            "Object.defineProperty(globalThis, '__MIRL_PACKAGED_RELEASE__', { value: '" + id +
                "', writable: false, configurable: false }); "
                "Object.defineProperty(globalThis, '__MIRL_NATIVE_RELAY__', { value: 'wss://r.example/relay', "
                "writable: false, configurable: false }); "
                "Object.defineProperty(globalThis, '__MIRL_NATIVE_ASSISTANCE__', { value: 'desktop', writable: "
                "false, configurable: false }); "
                "Object.defineProperty(globalThis, '__MIRL_NATIVE_COPIES__', { value: true, writable: false, "
                "configurable: false }); "
                "Object.defineProperty(globalThis, '__MIRL_NATIVE_EXPORT__', { value: false, writable: false, "
                "configurable: false });");
}

// The hashes arrive as one string, already quoted and separated by spaces, and go after the
// existing script sources.
TEST(PolicyHashes, AppendedToScriptSrcOnly) {
  EXPECT_EQ(policy_with_script_hashes("default-src 'self'; script-src 'self'; style-src 'self'", "'sha256-x'"),
            "default-src 'self'; script-src 'self' 'sha256-x'; style-src 'self'");
  // Works as well when script-src is the only directive and no semicolon marks its end.
  EXPECT_EQ(policy_with_script_hashes("script-src 'self'", "'sha256-x' 'sha256-y'"),
            "script-src 'self' 'sha256-x' 'sha256-y'");
  // With no hashes the policy stays as it was, without a trailing space.
  EXPECT_EQ(policy_with_script_hashes("default-src 'self'; script-src 'self'", ""), "default-src 'self'; script-src 'self'");
}

}  // namespace
}  // namespace mirl
