/*
 * Checks that the recovery page is returned only when its size, SHA-256 digest and encoding are
 * all as expected, and only when it is reached without symbolic links. The fixture builds a
 * resource folder inside a temporary one, and each test puts a page or a link where the reader
 * looks. The expected size and digest are passed in by the caller, so the tests can vary the file
 * and the digest independently. A last test looks up the real resource folder of the running
 * executable.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/recovery_reader.h"
#include "base/sha256.h"
#include "support/test_files.h"

namespace mirl {
namespace {

namespace fs = std::filesystem;

// The reader is given only the res folder and finds recovery/index.html below it by itself, so
// file() must match that layout.
class RecoveryReader : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(root_ / "res" / "recovery"); }

  void write(const fs::path& p, const std::string& bytes) { test::write_file(p, bytes); }
  fs::path file() const { return root_ / "res" / "recovery" / "index.html"; }
  std::string res() const { return (root_ / "res").string(); }

  // Must stay above root_, which is initialised from it.
  test::TempDir temp_;
  const fs::path root_ = temp_.path();
};

// The accented letter takes two bytes in UTF-8, so size() is a count of bytes, not of characters.
const std::string kReader = "<!doctype html><title>lecteur</title><p>é</p>";

TEST_F(RecoveryReader, AnswersOnlyTheExactReleasedFile) {
  const std::string digest = sha256_hex(kReader);
  write(file(), kReader);
  EXPECT_EQ(read_recovery_reader(res(), kReader.size(), digest), kReader);

  // Each case breaks one rule only: the digest given is that of the case's
  // own bytes unless the digest is the rule under test.
  const std::string bom = "\xEF\xBB\xBF" + kReader.substr(3);
  // Replaces the "t" of "doctype" with 0xff, a byte that never occurs in UTF-8. The length stays
  // the same, as it does for the byte-order mark, which takes the place of the first three bytes,
  // so the size check cannot be what refuses either.
  const std::string bad_utf8 = std::string(kReader).replace(5, 1, "\xff");
  struct Case {
    const char* name;
    std::string bytes;
    std::string digest;
  } cases[] = {
      {"one byte short", kReader.substr(0, kReader.size() - 1), digest},
      {"one byte long", kReader + " ", digest},
      {"wrong digest", std::string(kReader).replace(1, 1, "D"), digest},
      {"byte-order mark", bom, sha256_hex(bom)},
      {"invalid UTF-8", bad_utf8, sha256_hex(bad_utf8)},
  };
  for (const auto& c : cases) {
    // Overwrites the same file, so each case starts from its own bytes alone.
    write(file(), c.bytes);
    EXPECT_FALSE(read_recovery_reader(res(), kReader.size(), c.digest)) << c.name;
  }
}

TEST_F(RecoveryReader, RefusesLinksAndMissingFolders) {
  const std::string digest = sha256_hex(kReader);
  write(root_ / "elsewhere.html", kReader);
  // The target holds exactly the right bytes, so the link is the only reason left to refuse.
  ASSERT_EQ(symlink((root_ / "elsewhere.html").c_str(), file().c_str()), 0);
  EXPECT_FALSE(read_recovery_reader(res(), kReader.size(), digest)) << "file is a link";
  fs::remove(file());

  fs::create_directories(root_ / "real");
  write(root_ / "real" / "index.html", kReader);
  // The real folder has to go before a link can take its name.
  fs::remove_all(root_ / "res" / "recovery");
  ASSERT_EQ(symlink((root_ / "real").c_str(), (root_ / "res" / "recovery").c_str()), 0);
  // Here index.html itself is a regular file and only its parent is a link, so refusing to follow
  // the last component alone would not be enough.
  EXPECT_FALSE(read_recovery_reader(res(), kReader.size(), digest)) << "folder is a link";

  EXPECT_FALSE(read_recovery_reader((root_ / "absent").string(), kReader.size(), digest));
  // An empty folder name is refused too, rather than read as the current or root folder.
  EXPECT_FALSE(read_recovery_reader("", kReader.size(), digest));
}

// Depends on where the test executable runs: a resource folder must exist for it on disk.
TEST(ResourceFolder, BesideTheExecutableInTheBuildTree) {
  std::string folder = resource_folder();
  EXPECT_FALSE(folder.empty());
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
}  // namespace mirl
