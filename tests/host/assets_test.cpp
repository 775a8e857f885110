/*
 * Checks how a requested address becomes an embedded asset with a content type and a script
 * policy. Path and type rules are tested alone with small tables. The serving test then runs real
 * embedded assets through them and compares the release manifest with the MIRL_ constants. The
 * last test covers decompression of cut data.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "app/assets.h"
#include "release_info.h"

namespace mirl {
namespace {

TEST(AssetPaths, FallbacksAndRequestPaths) {
  std::set<std::string> present = {"/index.html", "/guide.html", "/recovery/index.html", "/a.js"};
  // Looks only in the small set above, so the fallback results do not depend on which assets a
  // build embeds.
  auto exists = [&](std::string_view p) { return present.count(std::string(p)) > 0; };
  struct Case {
    const char* request;
    const char* resolved;
  } cases[] = {
      {"/", "/index.html"},          {"/a.js", "/a.js"},
      {"/guide", "/guide.html"},     {"/recovery", "/recovery/index.html"},
      {"/recovery/", "/recovery/index.html"}, {"/missing.js", "/index.html"},
      {"/A.js", "/index.html"},      {"", "/index.html"},
  };
  // Matching is case-sensitive: /A.js does not find /a.js and ends at /index.html, as an empty
  // path and a missing file do.
  for (const auto& c : cases) EXPECT_EQ(resolve_asset_path(c.request, exists), c.resolved) << c.request;

  // Scheme, host, port, query and fragment are dropped, and an address without a path counts as
  // "/".
  EXPECT_EQ(request_path_of("app://localhost/"), "/");
  EXPECT_EQ(request_path_of("app://localhost"), "/");
  EXPECT_EQ(request_path_of("app://localhost/a.js?v=1#x"), "/a.js");
  EXPECT_EQ(request_path_of("app://localhost:8080/recovery/index.html"), "/recovery/index.html");
}

TEST(AssetTypes, ByExtension) {
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html;charset=utf-8"},
      {"/chunk-abc.js", "text/javascript;charset=utf-8"},
      {"/chunk-styles-x.css", "text/css;charset=utf-8"},
      {"/f.woff2", "font/woff2"},
      {"/icon.svg", "image/svg+xml"},
      {"/icon-192.png", "image/png"},
      {"/manifest.webmanifest", "application/manifest+json"},
      {"/release.json", "application/json"},
      {"/THIRD_PARTY_NOTICES.txt", "text/plain;charset=utf-8"},
      {"/no-extension", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
  };
  // The extension must come from the last path segment: /dir.js/file has none and gets the
  // octet-stream default.
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

TEST(EmbeddedAssets, ServedWithPolicyAndReleaseFacts) {
  const std::string policy = "default-src 'self'; script-src 'self'; connect-src 'self'";
  auto page = serve_asset("/", policy);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->content_type, "text/html;charset=utf-8");
  EXPECT_NE(page->body.find("<!doctype html>"), std::string::npos);
  EXPECT_EQ(page->policy, policy);  // the page has no inline script

  auto reader = serve_asset("/recovery/index.html", policy);
  ASSERT_TRUE(reader);
  // Unlike the index page, this one gets a hash added to script-src, so the policy has to be
  // worked out per page.
  EXPECT_NE(reader->policy.find("script-src 'self' 'sha256-"), std::string::npos);

  auto missing = serve_asset("/nothing-here", policy);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->body, page->body);

  auto release = serve_asset("/release.json", policy);
  ASSERT_TRUE(release);
  EXPECT_TRUE(release->policy.empty());
  auto manifest = nlohmann::json::parse(release->body);
  EXPECT_EQ(manifest["version"], 1);
  EXPECT_EQ(manifest["id"], MIRL_RELEASE_ID);
  EXPECT_EQ(manifest["recoveryReader"]["bytes"], MIRL_RECOVERY_READER_BYTES);
  EXPECT_EQ(manifest["recoveryReader"]["sha256"], MIRL_RECOVERY_READER_SHA256);
  // Every listed asset is embedded and served with its listed type.
  for (const auto& a : manifest["assets"]) {
    auto path = a["path"].get<std::string>();
    ASSERT_NE(find_asset(path), nullptr) << path;
    EXPECT_EQ(content_type_for(path), a["type"].get<std::string>());
  }
  EXPECT_NE(find_asset("/sw.js"), nullptr);
}

TEST(Brotli, RefusesDamagedData) {
  const EmbeddedAsset* a = find_asset("/index.html");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(brotli_decompress(a->data, a->size));
  // Half the stream is a good start without an end, so stopping early must count as failure and
  // not as a shorter result.
  EXPECT_FALSE(brotli_decompress(a->data, a->size / 2));
}

}  // namespace
}  // namespace mirl
