// The device secret: where it is found, when it is made, and the cases in
// which it must never be replaced.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/profile.h"
#include "base/base64url.h"
#include "device_secret.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using mirl::test::read_file;
using mirl::test::TempDir;
using mirl::test::write_file;

namespace {

// A keyring that answers as told and remembers what was stored in it.
class FakeKeyring : public mirl::SecretStore {
 public:
  // The flags combine: an unreachable keyring hides both the lock and the held item, and refusing
  // takes precedence over losing.
  bool reachable = true;
  bool locked = false;
  bool refuses = false;
  bool loses = false;  // says it stored but keeps nothing
  // Empty means the keyring answers but has nothing stored, which is different from being
  // unreachable or locked.
  std::optional<std::string> held;
  // Counts attempts, including those refused or lost, so zero proves that nothing ever tried to
  // write.
  int stores = 0;

  // Reports the most basic obstacle first. A locked item sets its flag and leaves the secret
  // empty, so a caller that looked at the secret alone would take a locked keyring for an empty
  // one.
  Lookup lookup() override {
    Lookup l;
    l.reachable = reachable;
    if (!reachable) return l;
    if (locked) l.locked_item = true;
    else l.secret = held;
    return l;
  }
  bool store(const std::string& secret) override {
    ++stores;
    if (refuses) return false;
    if (!loses) held = secret;
    return true;
  }
};

// The keyring holds text while the resolved secret is raw bytes, so comparisons with the held item
// go through this encoding.
std::string text_of(const mirl::SecretBytes& b) { return mirl::encode_base64url(b.data(), b.size()); }

class DeviceSecret : public ::testing::Test {
 protected:
  TempDir dir_;
  // Built from dir_, which must therefore stay declared above it.
  std::string file_ = (dir_.path() / "device-secret-v1").string();
  FakeKeyring keyring_;
};

TEST_F(DeviceSecret, FirstStartMakesOneInTheKeyringAndFindsItAgain) {
  auto first = mirl::resolve_device_secret(keyring_, file_);
  ASSERT_EQ(first.protection, mirl::KeyProtection::Keyring);
  EXPECT_EQ(keyring_.held, text_of(first.bytes));
  auto again = mirl::resolve_device_secret(keyring_, file_);
  EXPECT_EQ(again.protection, mirl::KeyProtection::Keyring);
  EXPECT_EQ(again.bytes, first.bytes);
  // The second call found the stored item and wrote nothing: one store covers both calls.
  EXPECT_EQ(keyring_.stores, 1);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(DeviceSecret, WithoutASecretServiceAnOwnerOnlyFileKeepsIt) {
  keyring_.reachable = false;
  auto first = mirl::resolve_device_secret(keyring_, file_);
  ASSERT_EQ(first.protection, mirl::KeyProtection::File);
  struct stat st;
  // lstat describes the entry itself, so a symbolic link here would fail the regular-file check
  // instead of being followed.
  ASSERT_EQ(::lstat(file_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file holds the 32 raw bytes, not the longer base64url text kept in the keyring.
  EXPECT_EQ(st.st_size, 32);
  EXPECT_EQ(mirl::resolve_device_secret(keyring_, file_).bytes, first.bytes);
  // No stray temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()), 1);

  // Once a keyring answers, the secret moves into it and the file goes.
  keyring_.reachable = true;
  auto moved = mirl::resolve_device_secret(keyring_, file_);
  EXPECT_EQ(moved.protection, mirl::KeyProtection::Keyring);
  EXPECT_EQ(moved.bytes, first.bytes);
  EXPECT_EQ(keyring_.held, text_of(first.bytes));
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(DeviceSecret, AKeyringThatFailsToKeepItLeavesTheFileInCharge) {
  keyring_.reachable = false;
  auto first = mirl::resolve_device_secret(keyring_, file_);
  keyring_.reachable = true;
  // The first round makes store() return false. In the second it returns true but held stays
  // empty, so the return value alone is no proof: the file may go only once the keyring is known
  // to hold the secret.
  for (bool refuses : {true, false}) {
    keyring_.refuses = refuses;
    keyring_.loses = !refuses;
    auto kept = mirl::resolve_device_secret(keyring_, file_);
    EXPECT_EQ(kept.protection, mirl::KeyProtection::File) << refuses;
    EXPECT_EQ(kept.bytes, first.bytes);
    EXPECT_TRUE(fs::exists(file_));
  }
}

TEST_F(DeviceSecret, NeverReplacesASecretItCannotRead) {
  // Each case prepares one state in which something is present but unusable. The lambdas capture
  // nothing, which lets them convert to a plain function pointer.
  struct Case {
    const char* what;
    void (*set)(FakeKeyring&, const std::string& file);
  } cases[] = {
      {"a locked item", [](FakeKeyring& k, const std::string&) { k.locked = true; }},
      {"an item that is no secret of ours", [](FakeKeyring& k, const std::string&) { k.held = "not base64url!"; }},
      {"a short secret file", [](FakeKeyring& k, const std::string& f) { k.reachable = false; write_file(f, "short"); }},
      {"a link at the file", [](FakeKeyring& k, const std::string& f) {
         k.reachable = false;
         fs::create_symlink("/dev/null", f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh keyring for each case, so that neither flags nor the store count carry over from the
    // previous one.
    FakeKeyring keyring;
    // Removes a link itself rather than its target, and does not throw when no file is there.
    fs::remove(file_);
    c.set(keyring, file_);
    // Taken after the case is set up, so the later comparison covers only what resolving did.
    const std::string before = read_file(file_);
    auto got = mirl::resolve_device_secret(keyring, file_);
    EXPECT_EQ(got.protection, mirl::KeyProtection::Unavailable);
    // A new secret stored over an unreadable one would destroy it, so even an attempt counts as a
    // failure.
    EXPECT_EQ(keyring.stores, 0);
    EXPECT_EQ(read_file(file_), before);
  }
}

TEST_F(DeviceSecret, AWiderFileIsNarrowedToTheOwner) {
  keyring_.reachable = false;
  auto first = mirl::resolve_device_secret(keyring_, file_);
  // Adds read access for group and others. The next call must still return the same bytes and
  // bring the mode back to 0600.
  ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
  EXPECT_EQ(mirl::resolve_device_secret(keyring_, file_).bytes, first.bytes);
  struct stat st;
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(Profile, FoldersArePrivateAndTheLockIsExclusive) {
  TempDir dir;
  // Two levels below the temporary folder, neither made by the test, so the parent has to be
  // created as well.
  const fs::path data = dir.path() / "share" / "app.mirl.writer";
  ASSERT_TRUE(mirl::make_private_folder(data.string()));
  // Replaces the mode with 0741, so the second call has both extra bits to clear on a folder that
  // already exists.
  fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec);
  ASSERT_TRUE(mirl::make_private_folder(data.string()));
  struct stat st;
  ASSERT_EQ(::stat(data.c_str(), &st), 0);
  // The wider mask also covers the set-user-ID, set-group-ID and sticky bits.
  EXPECT_EQ(st.st_mode & 07777, 0700u);

  auto first = mirl::ProfileLock::take(data.string());
  ASSERT_TRUE(first);
  // Taken while the first is still held, in the same process. The lock has to conflict even there,
  // which POSIX record locks would not do, since they belong to the process as a whole.
  auto second = mirl::ProfileLock::take(data.string());
  EXPECT_FALSE(second);
  EXPECT_NE(second.error.find("already open"), std::string::npos);
  // Destroying the held lock releases it, so the folder can be taken again.
  first.value.reset();
  EXPECT_TRUE(mirl::ProfileLock::take(data.string()));
}

}  // namespace
