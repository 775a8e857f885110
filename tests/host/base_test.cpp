// The host's shared helpers: identifier shapes, digests, link-safe opens,
// signal connections and blocking work.
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "base/blocking.h"
#include "base/files.h"
#include "base/gobject.h"
#include "base/ids.h"
#include "base/sha256.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using mirl::test::TempDir;
using mirl::test::write_file;

namespace {

TEST(Ids, UuidShapesAndHexDigits) {
  // `lower_v4` is the narrower test: a text that passes it also passes `uuid`.
  struct Case {
    std::string text;
    bool uuid;     // either case
    bool lower_v4; // lower case, version 4, variant 8-b
  };
  // The third to fifth texts are upper case, version 3 and variant c. Then come 35 and 37
  // characters, a hyphen moved to the end with the length still 36, a "g", and a brace in place of
  // a digit.
  const Case cases[] = {
      {"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", true, true},
      {"0a1b2c3d-4e5f-4a6b-bc7d-9e0f1a2b3c4d", true, true},
      {"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", true, false},
      {"0a1b2c3d-4e5f-3a6b-8c7d-9e0f1a2b3c4d", true, false},
      {"0a1b2c3d-4e5f-4a6b-cc7d-9e0f1a2b3c4d", true, false},
      {"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4", false, false},
      {"0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d0", false, false},
      {"0a1b2c3d4e5f-4a6b-8c7d-9e0f1a2b3c4d-", false, false},
      {"0a1b2c3g-4e5f-4a6b-8c7d-9e0f1a2b3c4d", false, false},
      {"{a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mirl::is_uuid_text(c.text), c.uuid) << c.text;
    EXPECT_EQ(mirl::is_lower_uuid_v4(c.text), c.lower_v4) << c.text;
  }
  // Length and alphabet are checked separately: 63 digits fail by length, and 63 digits plus "g"
  // have the right length but a wrong character.
  EXPECT_TRUE(mirl::is_lower_hex(std::string(64, 'f'), 64));
  EXPECT_FALSE(mirl::is_lower_hex(std::string(64, 'F'), 64));
  EXPECT_FALSE(mirl::is_lower_hex(std::string(63, 'a'), 64));
  EXPECT_FALSE(mirl::is_lower_hex(std::string(63, 'a') + "g", 64));
}

TEST(Sha256, LowerCaseHexWhetherFedAtOnceOrInPieces) {
  // The published SHA-256 test value for "abc", so the digest is held against the standard and not
  // only against itself.
  const std::string abc_digest = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  EXPECT_EQ(mirl::sha256_hex("abc"), abc_digest);
  mirl::Sha256 pieces;
  // Splitting the text as "a" and "bc" must leave the digest unchanged, so the state has to carry
  // over between updates.
  pieces.update("a", 1);
  pieces.update("bc", 2);
  EXPECT_EQ(pieces.hex(), abc_digest);
}

TEST(Files, OpensFoldersOnlyThroughPathsWithoutLinks) {
  TempDir data;
  fs::create_directories(data.path() / "a" / "b");
  // "link/b" leads to a folder that exists, so it would open if links were followed in the middle
  // of a path.
  fs::create_directory_symlink(data.path() / "a", data.path() / "link");
  write_file(data.path() / "file", "x");
  struct Case {
    std::string path;
    bool opens;
  };
  // Joining fs::path parts does not normalise them, so the "." and ".." reach the function as
  // written. A trailing slash is refused as well, although the root "/" opens.
  const std::vector<Case> cases = {
      {"/", true},
      {(data.path() / "a" / "b").string(), true},
      {(data.path() / "link" / "b").string(), false},
      {(data.path() / "link").string(), false},
      {(data.path() / "a" / "b").string() + "/", false},
      {(data.path() / "a" / "." / "b").string(), false},
      {(data.path() / "a" / ".." / "a").string(), false},
      {(data.path() / "file").string(), false},
      {"relative/path", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(mirl::open_directory_nofollow(c.path).valid(), c.opens);
  }
}

TEST(Files, OpensOnlyRegularFilesAndFoldersByTheirOwnName) {
  TempDir data;
  write_file(data.path() / "file", "content");
  fs::create_directory(data.path() / "folder");
  // Both links point to targets that would open under their own names, so a refusal can only come
  // from the link.
  fs::create_symlink(data.path() / "file", data.path() / "file-link");
  fs::create_directory_symlink(data.path() / "folder", data.path() / "folder-link");
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so a
  // blocking open would hang the test. The assertion keeps a FIFO that was not made from passing
  // as a missing name.
  ASSERT_EQ(::mkfifo((data.path() / "fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool regular;
    bool folder;
  };
  const Case cases[] = {
      {"file", true, false},       {"folder", false, true}, {"file-link", false, false},
      {"folder-link", false, false}, {"fifo", false, false}, {"missing", false, false},
  };
  // The names below are resolved against this descriptor, so it has to stay open through the loop.
  mirl::UniqueFd dir = mirl::open_directory_nofollow(data.path().string());
  ASSERT_TRUE(dir.valid());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat st {};
    mirl::UniqueFd file = mirl::open_regular_at_nofollow(dir.get(), c.name, &st);
    EXPECT_EQ(file.valid(), c.regular);
    if (file.valid()) {
      char buf[16];
      // "content" has 7 bytes and the buffer 16, so the read must stop at the end of the file and
      // return the count it got.
      EXPECT_EQ(mirl::read_up_to(file.get(), buf, sizeof buf), 7u);
    }
    EXPECT_EQ(mirl::open_directory_at_nofollow(dir.get(), c.name).valid(), c.folder);
  }
}

// A global because the handler is a plain C function; the test resets it before use.
int g_cancelled_calls = 0;
void count_cancelled(GCancellable*, gpointer) { ++g_cancelled_calls; }

TEST(SignalConnection, DisconnectsWithItsOwnerAndOutlivesItsInstanceQuietly) {
  // A disconnect of a handler its instance already took would be a critical.
  GLogLevelFlags fatal = g_log_set_always_fatal(static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FATAL_MASK));
  g_cancelled_calls = 0;
  auto cancellable = mirl::GRef<GCancellable>::adopt(g_cancellable_new());
  {
    // The connection ends with this block while the cancellable lives on, so the cancel below
    // would count 1 if the handler were still attached.
    mirl::SignalConnection c(cancellable.get(),
                             g_signal_connect(cancellable.get(), "cancelled", G_CALLBACK(count_cancelled), nullptr));
  }
  g_cancellable_cancel(cancellable.get());
  EXPECT_EQ(g_cancelled_calls, 0);

  mirl::SignalConnection outlived;
  {
    // This is the only reference, so the block's end destroys the instance and its handlers while
    // `outlived` still remembers them.
    auto short_lived = mirl::GRef<GCancellable>::adopt(g_cancellable_new());
    outlived = mirl::SignalConnection(
        short_lived.get(), g_signal_connect(short_lived.get(), "cancelled", G_CALLBACK(count_cancelled), nullptr));
  }
  outlived.disconnect();  // its instance is gone: nothing to do, nothing reported
  // The mask applies to the whole process, so it is put back for the tests that follow.
  g_log_set_always_fatal(fatal);
}

TEST(Blocking, RunsOffThisThreadAndAnswersOnItsMainContext) {
  const auto here = std::this_thread::get_id();
  struct Case {
    bool throws;
    std::string expected;
  };
  // A value is answered as JSON text, hence the quotes around done. A job that throws is answered
  // with the fallback text, and "boom" does not show.
  for (const Case& c : {Case{false, "\"done\""}, Case{true, "FALLBACK"}}) {
    // Written on the worker thread and read on this one, hence atomic. The reply runs on this
    // thread, so its own variables can be plain.
    std::atomic<bool> ran_elsewhere{false};
    bool replied_here = false;
    std::string got;
    // Both lambdas refer to locals of this turn, so the loop below must not end before the reply
    // has filled `got`.
    mirl::run_blocking(
        [&](GCancellable*) {
          ran_elsewhere = std::this_thread::get_id() != here;
          if (c.throws) throw std::runtime_error("boom");
          return mirl::CommandResult::value("done");
        },
        [&](mirl::CommandResult r) {
          replied_here = std::this_thread::get_id() == here;
          got = r.text;
        },
        nullptr, "FALLBACK");
    while (got.empty()) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(ran_elsewhere);
    EXPECT_TRUE(replied_here);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(Blocking, ACancelledRequestStillGetsItsJobsOwnAnswer) {
  auto cancellable = mirl::GRef<GCancellable>::adopt(g_cancellable_new());
  // Cancelled before the job is handed over. The job must still run and see the cancellable,
  // because its own error is expected and not the fallback.
  g_cancellable_cancel(cancellable.get());
  std::string got;
  mirl::run_blocking(
      [](GCancellable* c) {
        return g_cancellable_is_cancelled(c) ? mirl::CommandResult::error("MIRL_COPY_CANCELLED")
                                             : mirl::CommandResult::null();
      },
      [&](mirl::CommandResult r) { got = r.text; }, cancellable.get(), "FALLBACK");
  while (got.empty()) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(got, "MIRL_COPY_CANCELLED");
}

}  // namespace
