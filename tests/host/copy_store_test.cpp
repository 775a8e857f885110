/*
 * Tests the copy store on its own, below the commands. Grants are files on disk, each tying a
 * random id to a folder path, and they are read again when resolved, so tests plant or change them
 * directly. The state of writes is separate: begin_write admits one request at a time, cancel
 * raises its flag or is remembered for a request still to come, and end_write frees the place. The
 * fixture hands the store a clock that reads now_, so expiry is tested without waiting. Refusals
 * are compared by error code.
 */
#include "copy_store.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

#include "support/test_files.h"

namespace fs = std::filesystem;
using mirl::CopyStore;
using mirl::test::read_file;
using mirl::test::TempDir;
using mirl::test::write_file;
namespace code = mirl::copy_code;

namespace {

// lstat describes the entry itself, so a link would not pass with the mode of its target. The mask
// keeps the special bits too, so 0700 means that none of them is set.
mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::lstat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Well-formed ids that no grant was created for. Tests plant files under them, or pass them to
// begin_write, which accepts an id without a grant file.
const std::string kSomeId(64, 'a');
const std::string kOtherId(64, 'b');

// A store over a fresh data folder, with a clock the test moves by hand.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store keeps this function and asks it for the time, so it must not outlive the fixture;
    // store_ is declared after now_ and destroyed before it.
    store_ = mirl::prepare_copy_store(data_.path().string(), [this] { return now_; });
    ASSERT_NE(store_, nullptr);
    folder_ = data_.path() / "chosen";
    fs::create_directory(folder_);
  }

  fs::path grant_file(const std::string& id) const { return fs::path(store_->grants_path()) / (id + ".json"); }

  TempDir data_;
  std::chrono::steady_clock::time_point now_{};
  std::shared_ptr<CopyStore> store_;
  fs::path folder_;
};

TEST(CopyStorePrepare, CreatesAnOwnerOnlyFolderAndKeepsGrantsAcrossRuns) {
  TempDir data;
  // Neither "share" nor the folder inside it exists yet, so preparing the store has to create the
  // parents as well.
  const fs::path host = data.path() / "share" / "app.mirl.writer";
  auto store = mirl::prepare_copy_store(host.string());
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->grants_path(), (host / "copy-grants-v1").string());
  EXPECT_EQ(mode_of(host / "copy-grants-v1"), 0700u);

  auto id = store->create_grant(data.path().string());
  ASSERT_TRUE(id);
  ::chmod((host / "copy-grants-v1").c_str(), 0755);  // loosened between runs: tightened again

  // A second store over the same folder knows nothing from the first one's memory, so resolving
  // the id below proves that the grant came from disk.
  auto again = mirl::prepare_copy_store(host.string());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(mode_of(host / "copy-grants-v1"), 0700u);
  auto resolved = again->resolve_grant(*id.value);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved.value, data.path().string());
}

TEST(CopyStorePrepare, RefusesAGrantsFolderThatIsNotItsOwnFolder) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& grants, const fs::path& elsewhere);
  };
  // With the dangling link, creating the folder through it would make "missing" appear in
  // `elsewhere`; the emptiness check below would catch that.
  const Case cases[] = {
      {"link to a folder", [](const fs::path& g, const fs::path& e) { fs::create_directory_symlink(e, g); }},
      {"dangling link", [](const fs::path& g, const fs::path& e) { fs::create_symlink(e / "missing", g); }},
      {"regular file", [](const fs::path& g, const fs::path&) { write_file(g, "{}"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    fs::create_directory(data.path() / "elsewhere");
    c.plant(data.path() / "copy-grants-v1", data.path() / "elsewhere");
    EXPECT_EQ(mirl::prepare_copy_store(data.path().string()), nullptr);
    // Nothing is removed or changed by a failed preparation.
    EXPECT_TRUE(fs::is_symlink(data.path() / "copy-grants-v1") || fs::is_regular_file(data.path() / "copy-grants-v1"));
    EXPECT_TRUE(fs::is_empty(data.path() / "elsewhere"));
  }
}

TEST_F(StoreTest, GrantsAreRandomExclusiveOwnerOnlyFiles) {
  // Granting one folder twice gives two separate ids with their own files, so forgetting one
  // leaves the other alone.
  auto a = store_->create_grant(folder_.string());
  auto b = store_->create_grant(folder_.string());
  ASSERT_TRUE(a);
  ASSERT_TRUE(b);
  EXPECT_TRUE(mirl::is_grant_id(*a.value));
  EXPECT_NE(*a.value, *b.value);
  EXPECT_EQ(mode_of(grant_file(*a.value)), 0600u);
  // The exact text is fixed: one key and no white space. The comparison works because this path
  // has nothing to escape.
  EXPECT_EQ(read_file(grant_file(*a.value)), "{\"path\":\"" + folder_.string() + "\"}");

  // Characters JSON must escape survive the round trip.
  const fs::path odd = data_.path() / "quote\" back\\slash é";
  fs::create_directory(odd);
  // The quote and the backslash would end or change the JSON string if they were written as they
  // are.
  auto c = store_->create_grant(odd.string());
  ASSERT_TRUE(c);
  auto resolved = store_->resolve_grant(*c.value);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved.value, odd.string());
}

TEST_F(StoreTest, APathThatIsNotUtf8CannotBeGrantedAndLeavesNoFile) {
  // A lone 0xe9 byte is a legal file name on Linux but not UTF-8, which JSON text must be, so this
  // path has no form in a grant file.
  const fs::path bad = data_.path() / std::string("caf\xe9");
  fs::create_directory(bad);
  auto id = store_->create_grant(bad.string());
  EXPECT_FALSE(id);
  EXPECT_EQ(id.error, code::kPermission);
  EXPECT_TRUE(fs::is_empty(store_->grants_path()));
}

TEST_F(StoreTest, ReadsGrantFilesStrictly) {
  const std::string dir = folder_.string();
  const std::string quoted = "\"" + dir + "\"";
  // Spaces after the object are legal JSON, so the texts of 16384 and 16385 bytes differ in
  // nothing but length.
  auto padded_to = [&](std::size_t size) {
    std::string s = "{\"path\":" + quoted + "}";
    s.resize(size, ' ');
    return s;
  };
  struct Case {
    const char* name;
    std::string content;
    bool accepted;
  };
  // An unknown key is tolerated, but a second "path" is refused even with the same value. "/." and
  // a trailing slash name the same folder, yet just the plain spelling counts. The NUL case would
  // pass if the path were cut there like a C string, since the part before it is a valid folder.
  const std::vector<Case> cases = {
      {"as written", "{\"path\":" + quoted + "}", true},
      {"white space around", " \n{ \"path\" : " + quoted + " }\n\t ", true},
      {"extra key", "{\"path\":" + quoted + ",\"note\":[1,{}]}", true},
      {"16384 bytes", padded_to(16384), true},
      {"16385 bytes", padded_to(16385), false},
      {"duplicate path", "{\"path\":" + quoted + ",\"path\":" + quoted + "}", false},
      {"duplicate path, second elsewhere", "{\"path\":\"/\",\"path\":" + quoted + "}", false},
      {"missing path", "{\"folder\":" + quoted + "}", false},
      {"path not a string", "{\"path\":[" + quoted + "]}", false},
      {"trailing text", "{\"path\":" + quoted + "}x", false},
      {"two objects", "{\"path\":" + quoted + "}{}", false},
      {"not an object", quoted, false},
      {"empty", "", false},
      {"trailing slash", "{\"path\":\"" + dir + "/\"}", false},
      {"dot component", "{\"path\":\"" + dir + "/.\"}", false},
      {"dot-dot component", "{\"path\":\"" + dir + "/../chosen\"}", false},
      {"relative", "{\"path\":\"chosen\"}", false},
      {"NUL inside", "{\"path\":\"" + dir + "\\u0000x\"}", false},
      {"a file, not a folder", "{\"path\":\"" + (data_.path() / "file").string() + "\"}", false},
      {"missing folder", "{\"path\":\"" + (data_.path() / "gone").string() + "\"}", false},
  };
  write_file(data_.path() / "file", "x");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round overwrites the same grant file under the same store, so a result kept from an
    // earlier round would give a wrong answer.
    write_file(grant_file(kSomeId), c.content);
    auto r = store_->resolve_grant(kSomeId);
    EXPECT_EQ(static_cast<bool>(r), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(*r.value, dir);
    } else {
      EXPECT_EQ(r.error, code::kPermission);
    }
  }
}

TEST_F(StoreTest, OnlyTheExactIdentifierFormNamesAGrant) {
  auto id = store_->create_grant(folder_.string());
  ASSERT_TRUE(id);
  std::string upper = *id.value;
  for (auto& ch : upper) ch = static_cast<char>(g_ascii_toupper(ch));
  // The "g", "../" and ".json" variants are all 64 characters long, for example 59 + 5, so a check
  // of the length alone would let them through.
  const std::vector<std::string> refused = {
      "", id.value->substr(1), *id.value + "0", upper, id.value->substr(0, 63) + "g",
      "../" + id.value->substr(3), id.value->substr(0, 59) + ".json",
  };
  for (const auto& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(mirl::is_grant_id(text));
    EXPECT_EQ(store_->resolve_grant(text).error, code::kPermission);
    EXPECT_EQ(store_->forget_grant(text).error, code::kPermission);
  }
  // The refused variants, forget calls included, left the real grant as it was.
  EXPECT_TRUE(store_->resolve_grant(*id.value));
}

TEST_F(StoreTest, AGrantFileThatIsNotARegularFileIsRefused) {
  auto real = store_->create_grant(folder_.string());
  ASSERT_TRUE(real);
  // A link to a perfectly valid grant file still is not a grant.
  fs::create_symlink(grant_file(*real.value), grant_file(kSomeId));
  fs::create_directory(grant_file(kOtherId));
  for (const auto& id : {kSomeId, kOtherId}) {
    // Forgetting refuses as well, instead of removing whatever has the name; the link, its target
    // and the folder are still there afterwards.
    EXPECT_EQ(store_->resolve_grant(id).error, code::kPermission);
    EXPECT_EQ(store_->forget_grant(id).error, code::kPermission);
  }
  EXPECT_TRUE(fs::is_symlink(grant_file(kSomeId)));
  EXPECT_TRUE(fs::is_directory(grant_file(kOtherId)));
  EXPECT_TRUE(fs::exists(grant_file(*real.value)));
}

TEST_F(StoreTest, AGrantEndsWhenItsPathLeadsElsewhereAndWorksAgainWhenRestored) {
  auto id = store_->create_grant(folder_.string());
  ASSERT_TRUE(id);
  const fs::path moved = data_.path() / "moved";
  fs::rename(folder_, moved);
  EXPECT_FALSE(store_->resolve_grant(*id.value));

  fs::create_directory_symlink(moved, folder_);  // same path, now through a link
  EXPECT_EQ(store_->resolve_grant(*id.value).error, code::kPermission);

  // A link higher up the path is refused just the same.
  fs::remove(folder_);
  // The link is gone by now, so the real folder can take its old place and the first grant is
  // valid again.
  fs::rename(moved, folder_);
  const fs::path parent_link = data_.path() / "via";
  fs::create_directory_symlink(data_.path(), parent_link);
  auto through_link = store_->create_grant((parent_link / "chosen").string());
  // create_grant stores the path as given, link included, and the refusal comes on resolving. A
  // caller therefore has to pass a path already free of links.
  ASSERT_TRUE(through_link);
  EXPECT_FALSE(store_->resolve_grant(*through_link.value));

  EXPECT_TRUE(store_->resolve_grant(*id.value));
}

TEST_F(StoreTest, ForgettingRemovesTheGrantAndIsDoneWhenAlreadyGone) {
  auto id = store_->create_grant(folder_.string());
  ASSERT_TRUE(id);
  EXPECT_TRUE(store_->forget_grant(*id.value));
  EXPECT_FALSE(fs::exists(grant_file(*id.value)));
  EXPECT_FALSE(store_->resolve_grant(*id.value));
  // Success means that the grant does not exist afterwards, so forgetting twice is no error.
  EXPECT_TRUE(store_->forget_grant(*id.value));
  // The chosen folder itself is never touched.
  EXPECT_TRUE(fs::is_directory(folder_));
}

TEST_F(StoreTest, ForgettingIsRefusedOnlyWhileAWriteOfThatGrantRuns) {
  auto a = store_->create_grant(folder_.string());
  // Both grants name the same folder, which shows that the block below goes by grant id and not by
  // path.
  auto b = store_->create_grant(folder_.string());
  ASSERT_TRUE(a && b);
  const std::string request = "00000000-0000-4000-8000-000000000001";
  ASSERT_TRUE(store_->begin_write(request, *a.value));
  EXPECT_EQ(store_->forget_grant(*a.value).error, code::kBusy);
  EXPECT_TRUE(fs::exists(grant_file(*a.value)));
  EXPECT_TRUE(store_->forget_grant(*b.value));
  // The write is ended by its request id, not by the grant. Until then its grant cannot be
  // forgotten.
  store_->end_write(request);
  EXPECT_TRUE(store_->forget_grant(*a.value));
}

TEST_F(StoreTest, OneWriteAtATime) {
  const std::string r1 = "00000000-0000-4000-8000-000000000001";
  const std::string r2 = "00000000-0000-4000-8000-000000000002";
  auto flag = store_->begin_write(r1, kSomeId);
  ASSERT_TRUE(flag);
  // The flag handed out here is the one that cancel(r1) raises below; the code doing the write
  // watches it to know when to stop.
  EXPECT_FALSE(g_cancellable_is_cancelled(flag.value->get()));
  EXPECT_EQ(store_->begin_write(r2, kOtherId).error, code::kBusy);
  store_->end_write(r2);  // not the running one: changes nothing
  EXPECT_EQ(store_->begin_write(r2, kOtherId).error, code::kBusy);

  ASSERT_TRUE(store_->cancel(r1));
  EXPECT_TRUE(g_cancellable_is_cancelled(flag.value->get()));
  // A cancelled write is still ended by its own request id before the next one begins.
  store_->end_write(r1);
  EXPECT_TRUE(store_->begin_write(r2, kOtherId));
}

TEST_F(StoreTest, AnEarlyCancellationStopsItsWriteOnceWithinSixtySeconds) {
  const std::string early = "00000000-0000-4000-8000-00000000000e";
  ASSERT_TRUE(store_->cancel(early));
  ASSERT_TRUE(store_->cancel(early));  // listed once only
  // One refusal uses up the entry although cancel was called twice; a second entry would refuse
  // the next attempt as well.
  EXPECT_EQ(store_->begin_write(early, kSomeId).error, code::kCancelled);
  // The entry is used up by the refusal.
  ASSERT_TRUE(store_->begin_write(early, kSomeId));
  // This attempt really started, so it has to end, or the later calls would answer busy instead of
  // cancelled.
  store_->end_write(early);

  ASSERT_TRUE(store_->cancel(early));
  now_ += std::chrono::seconds(59);
  EXPECT_EQ(store_->begin_write(early, kSomeId).error, code::kCancelled);

  ASSERT_TRUE(store_->cancel(early));
  // The limit itself is already too late: an entry 59 seconds old still refuses the write and one
  // of exactly 60 does not.
  now_ += std::chrono::seconds(60);
  EXPECT_TRUE(store_->begin_write(early, kSomeId));
}

TEST_F(StoreTest, TheThirtyThirdPendingCancellationPushesOutTheOldest) {
  auto rid = [](int i) {
    char buf[37];
    std::snprintf(buf, sizeof buf, "00000000-0000-4000-8000-%012d", i);
    return std::string(buf);
  };
  // Ids 0 to 32 make 33 entries for a list that keeps 32, so id 0 falls out.
  for (int i = 0; i < 33; ++i) {
    ASSERT_TRUE(store_->cancel(rid(i)));
    // Gives each entry its own time, so the oldest is clear. The 33 milliseconds in total stay far
    // below the sixty seconds after which entries expire.
    now_ += std::chrono::milliseconds(1);
  }
  ASSERT_TRUE(store_->begin_write(rid(0), kSomeId));  // pushed out: runs
  store_->end_write(rid(0));
  // Refused writes are not registered, so this loop needs no end_write between its calls.
  for (int i = 1; i < 33; ++i) EXPECT_EQ(store_->begin_write(rid(i), kSomeId).error, code::kCancelled) << i;
}

#ifdef MIRL_TEST_BUILD
TEST_F(StoreTest, AnUnusableWriteStateAnswersItsCodes) {
  // The grant is made before the state is spoiled, so the last check can show that the refused
  // forget left it in place.
  auto id = store_->create_grant(folder_.string());
  ASSERT_TRUE(id);
  store_->poison_for_test();
  EXPECT_EQ(store_->begin_write("00000000-0000-4000-8000-000000000001", kSomeId).error, code::kReadbackFailed);
  EXPECT_EQ(store_->cancel("00000000-0000-4000-8000-000000000001").error, code::kReadbackFailed);
  EXPECT_EQ(store_->forget_grant(*id.value).error, code::kPermission);
  // Grants themselves are read without the lock.
  EXPECT_TRUE(store_->resolve_grant(*id.value));
}
#endif

}  // namespace
