// The browser edition's files as mirl-server serves them.
#include <brotli/decode.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/policy.h"
#include "support.h"

namespace mirl::server {
namespace {
using namespace testing;

struct Answer {
  int status = 0;
  std::string head, body;
  // The key starts with CRLF, so a name matches only at the start of a line, and its case must be
  // the one the server writes. For the last header no CRLF follows; npos - at is then still larger
  // than what is left, and substr takes the rest.
  std::string header(const std::string& name) const {
    std::string key = "\r\n" + name + ": ";
    auto at = head.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return head.substr(at, head.find("\r\n", at) - at);
  }
};

// Lines in extra must end in CRLF, as the blank line that ends the request is added right behind
// them.
Answer fetch(std::uint16_t port, const std::string& target, const std::string& extra = "",
             const std::string& method = "GET") {
  std::string raw = raw_exchange(port, method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                           extra + "\r\n");
  Answer a;
  a.status = status_of(raw);
  auto split = raw.find("\r\n\r\n");
  a.head = raw.substr(0, split);
  if (split != std::string::npos) a.body = raw.substr(split + 4);
  return a;
}

// Built by the host's own function from the gateway the server was built with, so the tests
// compare the two programs' policies and not a copied text.
const std::string kPolicy = mirl::configured_policy(MIRL_SERVER_GATEWAY);

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    web.write("index.html", "<!doctype html><script type=\"module\" src=\"/app.js\"></script><script>abc</script>");
    web.write("page.html", "page");
    web.write("sub/index.html", "sub index");
    // 4000 equal letters shrink well, so the compressed reply is sure to be shorter than the plain
    // one.
    web.write("app.js", "export const text = '" + std::string(4000, 'a') + "';\n");
    web.write("sw.js", "self.addEventListener('fetch', () => {});\n");
    web.write("style.css", "body{}");
    web.write("font.woff2", std::string(600, '\x01'));
    outside.write("secret.txt", "not for the web");
    // One link to a file and one to a folder, both leading out of the served folder, to cover the
    // last part of a path and a part in the middle.
    ASSERT_EQ(symlink((outside.path() + "/secret.txt").c_str(), (web.path() + "/link.txt").c_str()), 0);
    ASSERT_EQ(symlink(outside.path().c_str(), (web.path() + "/linked-dir").c_str()), 0);
    // Starts last, because the server refuses a folder without index.html.
    server.emplace(std::vector<std::string>{"--web", web.path()});
  }
  TempDir web, outside;
  std::optional<ServerProcess> server;
};

TEST_F(Files, PathsTypesAndPolicies) {
  // policy tells whether a Content-Security-Policy is expected: pages and scripts carry one, the
  // style sheet and the font do not. A path that names no servable file gets the index page with
  // status 200, so body_starts shows which of the two was served.
  struct Case {
    std::string target, body_starts, type;
    bool policy;
  } cases[] = {
      {"/", "<!doctype html>", "text/html;charset=utf-8", true},
      {"/index.html?v=2#top", "<!doctype html>", "text/html;charset=utf-8", true},
      {"/app.js", "export const", "text/javascript;charset=utf-8", true},
      {"/style.css", "body{}", "text/css;charset=utf-8", false},
      {"/font.woff2", "\x01", "font/woff2", false},
      {"/page", "page", "text/html;charset=utf-8", true},
      {"/sub", "sub index", "text/html;charset=utf-8", true},
      {"/sub/", "sub index", "text/html;charset=utf-8", true},
      {"/missing.js", "<!doctype html>", "text/html;charset=utf-8", true},
      {"/link.txt", "<!doctype html>", "text/html;charset=utf-8", true},  // a link is never followed
      {"/linked-dir/secret.txt", "<!doctype html>", "text/html;charset=utf-8", true},
      {"/../secret.txt", "<!doctype html>", "text/html;charset=utf-8", true},
      {"/%2e%2e/secret.txt", "<!doctype html>", "text/html;charset=utf-8", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Answer a = fetch(server->port(), c.target);
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body.substr(0, c.body_starts.size()), c.body_starts);
    EXPECT_EQ(a.header("Content-Type"), c.type);
    EXPECT_EQ(a.header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(a.header("Cache-Control"), "no-cache");
    EXPECT_EQ(a.header("Content-Security-Policy").empty(), !c.policy);
    // Refused paths answer 200 as well, so only the absence of the outside file's text proves that
    // it did not leak.
    EXPECT_EQ(a.body.find("not for the web"), std::string::npos);
  }
  // The page's inline script is admitted by its hash and nothing else is added.
  EXPECT_EQ(fetch(server->port(), "/").header("Content-Security-Policy"),
            mirl::policy_with_script_hashes(kPolicy, "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"));
  // A script has no inline parts, so it gets the policy with no hash added.
  EXPECT_EQ(fetch(server->port(), "/app.js").header("Content-Security-Policy"), kPolicy);
}

TEST_F(Files, OfflineWorkerScript) {
  // What a browser checks before it registers the worker for "/" and each time it looks for a new one.
  Answer sw = fetch(server->port(), "/sw.js", "Service-Worker: script\r\n");
  EXPECT_EQ(sw.status, 200);
  EXPECT_EQ(sw.header("Content-Type"), "text/javascript;charset=utf-8");
  EXPECT_EQ(sw.header("Service-Worker-Allowed"), "/");
  EXPECT_EQ(sw.header("Content-Security-Policy"), kPolicy);
  EXPECT_EQ(sw.header("Cache-Control"), "no-cache");
  // Near misses: another script, the index page, a longer name and the same name in a subfolder
  // must not get the header, as it widens what a worker may control.
  for (const char* other : {"/app.js", "/", "/sw.js.map", "/sub/sw.js"})
    EXPECT_EQ(fetch(server->port(), other).header("Service-Worker-Allowed"), "") << other;
}

TEST_F(Files, HeadConditionalAndCompressed) {
  Answer full = fetch(server->port(), "/app.js");
  Answer head = fetch(server->port(), "/app.js", "", "HEAD");
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  // HEAD must announce the length that GET would send, although no body follows.
  EXPECT_EQ(head.header("Content-Length"), std::to_string(full.body.size()));
  EXPECT_EQ(head.header("ETag"), full.header("ETag"));

  // The tag is sent back exactly as received, quotes included; the other tag below shows that a
  // mismatch gives the full file again.
  Answer again = fetch(server->port(), "/app.js", "If-None-Match: " + full.header("ETag") + "\r\n");
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  EXPECT_EQ(fetch(server->port(), "/app.js", "If-None-Match: \"other\"\r\n").status, 200);

  Answer br = fetch(server->port(), "/app.js", "Accept-Encoding: gzip, br\r\n");
  EXPECT_EQ(br.header("Content-Encoding"), "br");
  EXPECT_EQ(br.header("Vary"), "Accept-Encoding");
  EXPECT_LT(br.body.size(), full.body.size());
  std::string plain(full.body.size(), '\0');
  // size goes in as the room in plain and comes out as the number of bytes decoded, so substr(0,
  // size) also exposes a result that is too short.
  size_t size = plain.size();
  ASSERT_EQ(BrotliDecoderDecompress(br.body.size(), reinterpret_cast<const uint8_t*>(br.body.data()), &size,
                                    reinterpret_cast<uint8_t*>(plain.data())),
            BROTLI_DECODER_RESULT_SUCCESS);
  EXPECT_EQ(plain.substr(0, size), full.body);
  EXPECT_EQ(fetch(server->port(), "/font.woff2", "Accept-Encoding: br\r\n").header("Content-Encoding"), "")
      << "fonts are compressed already";
}

TEST(FilesServer, HealthMetricsAndNoWebFolder) {
  ServerProcess relay_only({});
  // Without --web there is no index page to fall back on, so even "/" is not found.
  EXPECT_EQ(fetch(relay_only.port(), "/").status, 404);
  Answer health = fetch(relay_only.port(), "/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  Answer metrics = fetch(relay_only.port(), "/metrics");
  EXPECT_EQ(metrics.status, 200);
  // The space after the name keeps a longer metric name from matching.
  EXPECT_NE(metrics.body.find("mirl_connections "), std::string::npos);
  EXPECT_EQ(fetch(relay_only.port(), "/assistance/x").status, 404);

  TempDir empty;
  // The folder holds a file, so the start fails for the missing index.html and not for an empty
  // folder.
  empty.write("app.js", "");
  try {
    ServerProcess broken({"--web", empty.path()});
    ADD_FAILURE() << "started without index.html";
  } catch (const std::runtime_error& e) {
    // ServerProcess throws when the server does not start, and its message must contain the
    // server's reason; any other failure to start would not pass.
    EXPECT_NE(std::string(e.what()).find("has no index.html"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace mirl::server
