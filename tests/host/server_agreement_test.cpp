// mirl-server serves the browser edition with the host's content types and
// page hashes: checked here against the assets the host embeds.
#include <gtest/gtest.h>

#include "app/assets.h"
#include "content_types.h"
#include "inline_scripts.h"

namespace mirl {

extern const EmbeddedAsset kEmbeddedAssets[];
extern const size_t kEmbeddedAssetCount;

namespace {

TEST(ServerAgreement, ContentTypesAndPageHashesMatchTheHost) {
  ASSERT_GT(kEmbeddedAssetCount, 0u);
  bool saw_hashed_page = false;
  for (size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    const EmbeddedAsset& asset = kEmbeddedAssets[i];
    SCOPED_TRACE(asset.path);
    EXPECT_EQ(server::content_type_for(asset.path), content_type_for(asset.path));
    if (content_type_for(asset.path).rfind("text/html", 0) != 0) continue;
    auto body = brotli_decompress(asset.data, asset.size);
    ASSERT_TRUE(body);
    EXPECT_EQ(server::inline_script_hashes(*body), asset.page_hashes);
    saw_hashed_page |= *asset.page_hashes != '\0';
  }
  EXPECT_TRUE(saw_hashed_page) << "the recovery reader's inline module is hashed";
  for (const char* path : {"/x.unknown", "/noext", "/a.js/b", "/.html", "/A.JS"})
    EXPECT_EQ(server::content_type_for(path), content_type_for(path)) << path;
}

}  // namespace
}  // namespace mirl
