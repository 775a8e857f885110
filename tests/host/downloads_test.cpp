#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/downloads.h"

namespace mirl {
namespace {

std::set<std::string> g_taken;
bool taken(const std::string& path) { return g_taken.count(path) > 0; }

TEST(Downloads, AFreeNameInTheFolderNeverOverAnExistingFile) {
  g_taken = {"/d/manuscrit.mirl", "/d/manuscrit (2).mirl", "/d/notes", "/d/.hidden"};
  struct Case {
    const char* suggested;
    const char* path;
  } cases[] = {
      {"references.json", "/d/references.json"},
      {"manuscrit.mirl", "/d/manuscrit (3).mirl"},
      {"notes", "/d/notes (2)"},
      {".hidden", "/d/.hidden (2)"},  // a leading dot is no extension
      {"../../etc/evil.md", "/d/evil.md"},
      {"a/b/c.txt", "/d/c.txt"},
      {"", "/d/fichier"},
  };
  for (const auto& c : cases) EXPECT_EQ(unused_download_path("/d", c.suggested, taken), c.path) << c.suggested;
}

}  // namespace
}  // namespace mirl
