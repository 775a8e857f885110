/*
 * Drives the copy commands through their handlers, over a fresh store and real temporary folders,
 * and checks both the replies and the files left on disk. A test first gets a grant id by choosing
 * a folder, with an environment variable answering for the picker, then writes archives under that
 * id into slot 0 or 1. Replies may arrive through the GLib main context, so waiting for one means
 * running that context. A hook called at the stages of a write lets a test cancel it, hold it or
 * swap its folder at a known point. The hook and the variable are shared by the whole process and
 * must be reset after use.
 */
#include "copy_files.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include <glib.h>
#include <gtest/gtest.h>

#include "app/profile.h"
#include "base/base64url.h"
#include "base/sha256.h"
#include "copy_chooser.h"
#include "copy_write.h"
#include "support/base64url_encode.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using mirl::CommandResult;
using mirl::sha256_hex;
using mirl::test::base64url_encode;
using mirl::test::read_file;
using mirl::test::TempDir;
using mirl::test::write_file;
using nlohmann::json;
namespace code = mirl::copy_code;

namespace {

// The caller these commands accept; the refusal test varies its label and its addresses.
const mirl::Caller kMainPage{"main", "app://localhost/index.html", "app://localhost/index.html"};

// An archive-looking payload: the signature, then `size - 8` bytes of `fill`.
std::string archive(std::size_t size, char fill = 'x') {
  std::string s("MIRLPK2\n");
  // resize also shortens, so a size below 8 would cut into the signature; the smallest size used
  // here is 39.
  s.resize(size, fill);
  return s;
}

std::string request_id(int n) {
  // A UUID has 36 characters, and one more holds the terminating NUL. The fixed 4 and 8 give the
  // version 4 form, and n = 7 ends in 000000000007.
  char buf[37];
  std::snprintf(buf, sizeof buf, "0a1b2c3d-0000-4000-8000-%012d", n);
  return buf;
}

// Names of temporary copy files left in a folder.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    auto name = e.path().filename().string();
    // Finished copies start with "Mirl-" without the dot, so they are not counted.
    if (name.rfind(".Mirl-", 0) == 0) out.push_back(name);
  }
  return out;
}

// The copy commands over a fresh store, driven through their handlers.
class CopyCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store gets its own subfolder, so grant files do not mix with the copies the tests look
    // for.
    store_ = mirl::prepare_copy_store((data_.path() / "host").string());
    ASSERT_NE(store_, nullptr);
    for (auto& spec : mirl::copy_commands(store_, [] { return static_cast<GtkWindow*>(nullptr); })) {
      handlers_[spec.name] = spec.handler;
    }
    folder_ = data_.path() / "copies";
    fs::create_directory(folder_);
  }
  void TearDown() override {
    // Hooks capture locals of their test by reference. One left in place would reach into a
    // finished test when the next write runs, so this also covers tests that stop early at a
    // failed ASSERT.
    mirl::set_copy_write_hook_for_test({});
    ::unsetenv("MIRL_TEST_COPY_FOLDER");
  }

  // Starts a command; the future holds its one reply.
  std::future<CommandResult> start(const std::string& name, const json& args = json::object(),
                                   const mirl::Caller& caller = kMainPage) {
    // Sharing the promise keeps it alive after start() returns, and makes the callback copyable,
    // which it would not be with the promise itself inside.
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto replies = std::make_shared<std::atomic<int>>(0);
    auto future = promise->get_future();
    handlers_.at(name)(caller, args, [promise, replies](CommandResult r) {
      // A second set_value would throw inside the command's own code. Counting replies turns that
      // into a plain test failure.
      if (replies->fetch_add(1) == 0) {
        promise->set_value(std::move(r));
      } else {
        ADD_FAILURE() << "a command replied twice";
      }
    });
    return future;
  }

  CommandResult call(const std::string& name, const json& args = json::object(),
                     const mirl::Caller& caller = kMainPage) {
    auto f = start(name, args, caller);
    return wait_reply(f, name);
  }

  // Blocking commands answer on the starting thread's main context, as they
  // do on the host's main loop: it runs here until the reply is in.
  static CommandResult wait_reply(std::future<CommandResult>& f, const std::string& name) {
    // A zero wait just polls. Blocking on the future here could hang, because the reply may need
    // this same thread to run the main context.
    auto ready = [&] { return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    if (!ready()) {
      // Only a guard against a lost reply hanging the suite.
      bool expired = false;
      // The blocking iteration below returns only when some source is dispatched, so this timer
      // also wakes the loop for its last look at `expired`.
      guint guard = g_timeout_add_seconds(
          120,
          [](gpointer e) -> gboolean {
            *static_cast<bool*>(e) = true;
            return G_SOURCE_REMOVE;
          },
          &expired);
      while (!ready() && !expired) g_main_context_iteration(nullptr, TRUE);
      // After firing, the timer has removed itself, and its id must not be removed again.
      // Otherwise it has to go now, since it points at a local variable.
      if (!expired) g_source_remove(guard);
      // The reply itself is tested rather than `expired`, as it may have come in during the last
      // iteration.
      if (!ready()) {
        ADD_FAILURE() << name << " never replied";
        return CommandResult::error("no reply");
      }
    }
    return f.get();
  }

  // Goes through copy_choose as the page would. On failure it records the error and returns an
  // empty id, because a fatal ASSERT cannot be used in a function that returns a value.
  std::string grant(const fs::path& folder) {
    ::setenv("MIRL_TEST_COPY_FOLDER", folder.c_str(), 1);
    CommandResult r = call("copy_choose");
    ::unsetenv("MIRL_TEST_COPY_FOLDER");
    EXPECT_TRUE(r.ok) << r.text;
    return r.ok ? json::parse(r.text).at("id").get<std::string>() : std::string();
  }

  // Waits for the reply, so a test that must act while the write runs uses the hook, or start()
  // instead.
  CommandResult write(const std::string& id, int slot, std::string_view bytes, const std::string& request) {
    return call("copy_write", {{"id", id}, {"requestId", request}, {"slot", slot}, {"ciphertext", base64url_encode(bytes)}});
  }

  // Declared first and so destroyed last, after the handlers and the store that work inside this
  // folder.
  TempDir data_;
  std::shared_ptr<mirl::CopyStore> store_;
  std::map<std::string, mirl::Handler> handlers_;
  fs::path folder_;
};

// A failed command carries its error code as the whole reply text, so the match is exact.
void expect_error(const CommandResult& r, std::string_view expected) {
  EXPECT_FALSE(r.ok) << r.text;
  EXPECT_EQ(r.text, expected);
}

// ---- pure helpers --------------------------------------------------------

TEST(CopyHelpers, DecodesOnlyCanonicalUnpaddedBase64url) {
  struct Case {
    const char* text;
    std::optional<std::string> bytes;
  };
  // T and Q are 010011 and 010000: eight bits make "M" and the last four are zero. R is 010001, so
  // "TR" would give the same byte with a leftover bit set. Refusing it leaves one accepted text
  // for each byte string.
  const Case cases[] = {
      {"", std::string()},
      {"TQ", std::string("M")},
      {"TWk", std::string("Mi")},
      {"TWly", std::string("Mir")},
      {"-_8", std::string("\xfb\xff")},
      {"TR", std::nullopt},    // leftover bits set in the last character
      {"TWl", std::nullopt},   // the same with two characters of data
      {"TQ==", std::nullopt},  // padding
      {"T", std::nullopt},     // a lone character never makes a byte
      {"+/8", std::nullopt},   // the other alphabet
      {"TW y", std::nullopt},
      {"TWly\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto got = mirl::decode_base64url_strict(c.text);
    // Refused and empty are different answers: the empty text decodes to zero bytes and has a
    // value.
    ASSERT_EQ(got.has_value(), c.bytes.has_value());
    if (got) {
      EXPECT_EQ(std::string(got->begin(), got->end()), *c.bytes);
    }
  }
  // The bytes above 0x7f would show up any mistake with signed characters in the encoding or the
  // decoding.
  const std::string all = archive(1000, '\xa7') + "\x01\x02";
  auto round = mirl::decode_base64url_strict(base64url_encode(all));
  ASSERT_TRUE(round);
  EXPECT_EQ(std::string(round->begin(), round->end()), all);
}

TEST(CopyHelpers, DisplayNamesAreTheLastComponentCutTo256CodePoints) {
  std::string e_acute, smiles;
  for (int i = 0; i < 300; ++i) e_acute += "\xc3\xa9";
  for (int i = 0; i < 300; ++i) smiles += "\xf0\x9f\x98\x80";
  // The cut counts code points, not bytes: 256 two-byte letters take 512 bytes and 256 four-byte
  // ones take 1024. The root has no last component and gets a fixed name, and a stray 0xe9 byte
  // becomes the replacement character U+FFFD.
  const std::pair<std::string, std::string> cases[] = {
      {"/", "Mirl"},
      {"/home/ana/Copies", "Copies"},
      {"/srv", "srv"},
      {"/a/caf\xe9", "caf\xef\xbf\xbd"},
      {"/a/" + e_acute, e_acute.substr(0, 512)},
      {"/a/" + smiles, smiles.substr(0, 1024)},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(mirl::copy_folder_display_name(path), name) << path;
}

// ---- caller checks -------------------------------------------------------

TEST_F(CopyCommandsTest, EveryCommandRefusesCallersOtherThanTheMainPage) {
  const std::string id = grant(folder_);
  // These arguments are well formed and name a real grant, so the caller is the one reason left to
  // refuse.
  const std::map<std::string, json> args = {
      {"copy_choose", json::object()},
      {"copy_permission", {{"id", id}}},
      {"copy_forget", {{"id", id}}},
      {"copy_cancel", {{"requestId", request_id(1)}}},
      {"copy_write", {{"id", id}, {"requestId", request_id(2)}, {"slot", 0}, {"ciphertext", base64url_encode(archive(64))}}},
  };
  const mirl::Caller callers[] = {
      {"other", "app://localhost/index.html", "app://localhost/index.html"},
      {"main", "app://localhost/index.html", "app://localhost.evil/"},
      {"main", "https://example.org/", "app://localhost/"},
      {"main", "app://elsewhere/"},
      {"main", ""},
  };
  ::setenv("MIRL_TEST_COPY_FOLDER", folder_.c_str(), 1);
  // The folder variable is set during this loop, so a copy_choose that got past the caller check
  // would succeed and be noticed.
  for (const auto& caller : callers) {
    for (const auto& [name, a] : args) {
      SCOPED_TRACE(name + " from " + caller.label + " at " + caller.uri);
      expect_error(call(name, a, caller), code::kPermission);
    }
  }
  ::unsetenv("MIRL_TEST_COPY_FOLDER");
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(call("copy_permission", {{"id", id}}).text, "true");  // the grant survived
}

TEST(CopyCommandsWithoutStore, EveryCommandFails) {
  for (auto& spec : mirl::copy_commands(nullptr, nullptr)) {
    SCOPED_TRACE(spec.name);
    json args = json::object();
    // Arguments are built from the spec itself, so a refusal cannot be blamed on a missing one.
    // The 64 letters have the form of a grant id.
    for (const auto& a : spec.args) {
      if (a.type == mirl::ArgType::Integer) {
        args[a.name] = 0;
      } else {
        args[a.name] = std::string(a.name) == "requestId" ? request_id(1) : std::string(64, 'a');
      }
    }
    std::optional<CommandResult> got;
    // `got` is a local captured by reference and is read straight after, without running the main
    // context.
    spec.handler(kMainPage, args, [&](CommandResult r) { got = std::move(r); });
    ASSERT_TRUE(got);  // no store: refused on the call itself
    expect_error(*got, code::kPermission);
  }
}

// ---- choosing, permission, forgetting ------------------------------------

TEST_F(CopyCommandsTest, ChoosingAFolderGrantsItsCanonicalPath) {
  fs::create_directory(folder_ / "Été 2024");
  fs::create_directory_symlink(folder_ / "Été 2024", data_.path() / "shortcut");
  fs::create_directory(data_.path() / "full");
  fs::create_directory(data_.path() / "nearly");
  // A folder must hold fewer than 1024 entries to be granted: 1023 files pass and 1024 do not.
  for (int i = 0; i < 1024; ++i) write_file(data_.path() / "full" / std::to_string(i), "");
  for (int i = 0; i < 1023; ++i) write_file(data_.path() / "nearly" / std::to_string(i), "");
  write_file(data_.path() / "file", "");

  struct Case {
    fs::path picked;
    std::optional<fs::path> granted;  // nothing: refused
    std::string name;
  };
  // Choosing the link grants the folder behind it, under that folder's name. This matters because
  // a stored path that runs through a link does not resolve later.
  const Case cases[] = {
      {folder_ / "Été 2024", folder_ / "Été 2024", "Été 2024"},
      {data_.path() / "shortcut", folder_ / "Été 2024", "Été 2024"},
      {data_.path() / "nearly", data_.path() / "nearly", "nearly"},
      {"/", fs::path("/"), "Mirl"},
      {data_.path() / "full", std::nullopt, ""},
      {data_.path() / "file", std::nullopt, ""},
      {data_.path() / "missing", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked.string());
    ::setenv("MIRL_TEST_COPY_FOLDER", c.picked.c_str(), 1);
    CommandResult r = call("copy_choose");
    if (!c.granted) {
      expect_error(r, code::kPermission);
      continue;
    }
    ASSERT_TRUE(r.ok) << r.text;
    json d = json::parse(r.text);
    // Exactly id, kind and name: the page is not told the full path.
    EXPECT_EQ(d.size(), 3u);
    EXPECT_EQ(d.at("kind"), "native-directory");
    EXPECT_EQ(d.at("name"), c.name);
    // The reply shows just a display name, so the granted path has to be read back from the store.
    auto resolved = store_->resolve_grant(d.at("id").get<std::string>());
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved.value, c.granted->string());
  }
  EXPECT_EQ(fs::is_empty(store_->grants_path()), false);
}

TEST_F(CopyCommandsTest, ACancelledPickerAnswersNull) {
  ::setenv("MIRL_TEST_COPY_FOLDER", "", 1);
  CommandResult r = call("copy_choose");
  // Cancelling is a success with the JSON text null, which lets the page tell it from a refused
  // folder.
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "null");
  EXPECT_TRUE(fs::is_empty(store_->grants_path()));
}

TEST_F(CopyCommandsTest, PermissionFollowsTheGrantAndForgetEndsIt) {
  const std::string id = grant(folder_);
  EXPECT_EQ(call("copy_permission", {{"id", id}}).text, "true");
  // An unknown id and a malformed one both answer false, not an error; copy_forget, by contrast,
  // reports a malformed id.
  EXPECT_EQ(call("copy_permission", {{"id", std::string(64, 'c')}}).text, "false");
  EXPECT_EQ(call("copy_permission", {{"id", "not an id"}}).text, "false");

  // Permission is worked out from the path at the time of asking. Moving the folder away turns the
  // answer to false, and moving it back restores the same grant without a new choice.
  fs::rename(folder_, data_.path() / "moved");
  EXPECT_EQ(call("copy_permission", {{"id", id}}).text, "false");
  fs::rename(data_.path() / "moved", folder_);
  EXPECT_EQ(call("copy_permission", {{"id", id}}).text, "true");

  EXPECT_EQ(call("copy_forget", {{"id", id}}).text, "null");
  EXPECT_EQ(call("copy_permission", {{"id", id}}).text, "false");
  EXPECT_EQ(call("copy_forget", {{"id", id}}).text, "null");  // already gone
  expect_error(call("copy_forget", {{"id", "../x"}}), code::kPermission);
}

// ---- writing -------------------------------------------------------------

TEST_F(CopyCommandsTest, WritesVerifiedCopiesIntoTheTwoSlots) {
  const std::string id = grant(folder_);
  const std::string first = archive(100, 'a');
  // The 5 extra bytes end the file off a 1048576-byte boundary, so a lost or repeated tail would
  // show.
  const std::string second = archive(3 * 1048576 + 5, 'b');  // several pieces

  CommandResult r = write(id, 0, first, request_id(1));
  ASSERT_TRUE(r.ok) << r.text;
  // The whole object is compared, so the reply holds the hash and length of the decoded bytes and
  // nothing else.
  EXPECT_EQ(json::parse(r.text), json({{"sha256", sha256_hex(first)}, {"bytes", first.size()}}));
  r = write(id, 1, second, request_id(2));
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(json::parse(r.text).at("bytes"), second.size());

  // The file name carries the grant id and the slot letter, A for 0 and B for 1, so two grants of
  // one folder do not share files.
  const fs::path a = folder_ / ("Mirl-" + id + "-A.mirl");
  const fs::path b = folder_ / ("Mirl-" + id + "-B.mirl");
  EXPECT_EQ(read_file(a), first);
  EXPECT_EQ(read_file(b), second);
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Writing slot 0 again replaces only the A file.
  const std::string third = archive(40, 'c');
  // 40 bytes over the earlier 100: a file overwritten in place without being cut would keep 60 old
  // bytes at its end.
  ASSERT_TRUE(write(id, 0, third, request_id(3)).ok);
  EXPECT_EQ(read_file(a), third);
  EXPECT_EQ(read_file(b), second);
  EXPECT_TRUE(leftovers(folder_).empty());
}

TEST_F(CopyCommandsTest, AWritePastTheFileSizeLimitFailsWithItsCodeAndLeavesNothing) {
  // As the host runs: SIGXFSZ ignored, so the write fails with EFBIG
  // instead of the signal ending the process.
  mirl::harden_process();
  const std::string id = grant(folder_);
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit low = before;
  // Lowering the soft limit alone allows raising it again without privileges. The write of 1048576
  // bytes is far beyond 65536.
  low.rlim_cur = 65536;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  CommandResult r = write(id, 0, archive(1048576), request_id(1));
  // The limit covers the whole process, test reports included, so it goes back before anything is
  // checked.
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
  expect_error(r, code::kReadbackFailed);
  EXPECT_TRUE(leftovers(folder_).empty());
  EXPECT_FALSE(fs::exists(folder_ / ("Mirl-" + id + "-A.mirl")));
  // The same size goes through once the limit is back, which also shows that the failed write is
  // no longer registered as running.
  EXPECT_TRUE(write(id, 0, archive(1048576), request_id(2)).ok);
}

TEST_F(CopyCommandsTest, RefusesMalformedRequestsWithoutTouchingEarlierCopies) {
  const std::string id = grant(folder_);
  ASSERT_TRUE(write(id, 0, archive(64, 'a'), request_id(1)).ok);
  ASSERT_TRUE(write(id, 1, archive(64, 'b'), request_id(2)).ok);

  const std::string good = base64url_encode(archive(64));
  // One byte off at the very end of the signature, so comparing just its first seven bytes would
  // not be enough.
  std::string wrong_eighth = archive(64);
  wrong_eighth[7] = '\r';
  // 64 bytes encode to 86 characters, so the two signs make a correct padded text of 88, and it is
  // still refused.
  std::string padded = base64url_encode(archive(64));
  padded += "==";
  // Three 0xfb bytes encode to "-_v7", so both characters that differ between the alphabets do
  // occur in this text.
  std::string other_alphabet = base64url_encode(archive(64, '\xfb'));
  for (auto& ch : other_alphabet) ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
  std::string leftover_bits = base64url_encode(archive(64));  // 64 bytes: the last character carries 4 spare bits
  // The correct last character is A, six zero bits. B sets the lowest spare bit and would stand
  // for the same 64 bytes.
  leftover_bits.back() = 'B';

  // A malformed request gets kFileInvalid, while a well-formed id without a grant gets
  // kPermission. Each case has one thing wrong, so the code is tied to that cause.
  struct Case {
    const char* name;
    json args;
    std::string_view error;
  };
  // Sizes from 40 to 33554432 bytes are allowed. The largest encodes to 44739243 characters and
  // one byte more to 44739244, so the text of 44739245 is too long by its length alone.
  const std::vector<Case> cases = {
      {"short id", {{"id", id.substr(1)}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", good}},
       code::kFileInvalid},
      {"bad request id", {{"id", id}, {"requestId", "x"}, {"slot", 0}, {"ciphertext", good}}, code::kFileInvalid},
      {"slot 2", {{"id", id}, {"requestId", request_id(9)}, {"slot", 2}, {"ciphertext", good}}, code::kFileInvalid},
      {"slot -1", {{"id", id}, {"requestId", request_id(9)}, {"slot", -1}, {"ciphertext", good}}, code::kFileInvalid},
      {"padding", {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", padded}}, code::kFileInvalid},
      {"+ and /", {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", other_alphabet}},
       code::kFileInvalid},
      {"leftover bits", {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", leftover_bits}},
       code::kFileInvalid},
      {"39 bytes", {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", base64url_encode(archive(39))}},
       code::kFileInvalid},
      {"no signature",
       {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", base64url_encode(wrong_eighth)}},
       code::kFileInvalid},
      {"33554433 bytes",
       {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", base64url_encode(archive(33554433))}},
       code::kFileInvalid},
      {"text too long",
       {{"id", id}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", std::string(44739245, 'A')}},
       code::kFileInvalid},
      {"unknown grant",
       {{"id", std::string(64, 'e')}, {"requestId", request_id(9)}, {"slot", 0}, {"ciphertext", good}},
       code::kPermission},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(call("copy_write", c.args), c.error);
  }
  EXPECT_EQ(read_file(folder_ / ("Mirl-" + id + "-A.mirl")), archive(64, 'a'));
  EXPECT_EQ(read_file(folder_ / ("Mirl-" + id + "-B.mirl")), archive(64, 'b'));
  EXPECT_TRUE(leftovers(folder_).empty());
  // None of the refusals left a write registered.
  EXPECT_TRUE(write(id, 0, archive(40), request_id(10)).ok);
}

TEST_F(CopyCommandsTest, TheLargestCopyIsAccepted) {
  const std::string id = grant(folder_);
  // 33554432 bytes is 32 * 1024 * 1024, one byte below the size refused in the test above.
  const std::string big = archive(33554432, 'z');
  CommandResult r = write(id, 1, big, request_id(1));
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_EQ(json::parse(r.text).at("sha256"), sha256_hex(big));
  EXPECT_EQ(fs::file_size(folder_ / ("Mirl-" + id + "-B.mirl")), big.size());
}

TEST_F(CopyCommandsTest, OnlyARegularFileIsEverReplaced) {
  const std::string id = grant(folder_);
  const fs::path target = folder_ / ("Mirl-" + id + "-A.mirl");
  const fs::path outside = data_.path() / "outside.mirl";
  struct Case {
    const char* name;
    void (*plant)(const fs::path& target, const fs::path& outside);
  };
  // The dangling link matters because an existence check that follows links would report that
  // nothing is there.
  const Case cases[] = {
      {"link to a regular file", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o, t); }},
      {"dangling link", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o.string() + ".none", t); }},
      {"folder", [](const fs::path& t, const fs::path&) { fs::create_directory(t); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(outside, "precious");
    c.plant(target, outside);
    // The same request id serves in each round, which works because a refused write does not stay
    // registered.
    expect_error(write(id, 0, archive(64), request_id(1)), code::kPermission);
    EXPECT_EQ(read_file(outside), "precious");
    EXPECT_TRUE(fs::is_symlink(target) || fs::is_directory(target));
    EXPECT_TRUE(leftovers(folder_).empty());
    // Removes the link itself, not its target, or the still empty folder, so the next case finds
    // the name free.
    fs::remove(target);
  }
}

TEST_F(CopyCommandsTest, CancellationStopsTheWriteAtEveryCheck) {
  const std::string id = grant(folder_);
  const fs::path a = folder_ / ("Mirl-" + id + "-A.mirl");
  const std::string before = archive(64, 'p');
  ASSERT_TRUE(write(id, 0, before, request_id(100)).ok);
  // Long enough for the second Piece stage to come before the end of the data.
  const std::string payload = archive(2 * 1048576 + 1, 'n');  // three pieces

  // Sent before the write: it never starts.
  EXPECT_EQ(call("copy_cancel", {{"requestId", request_id(1)}}).text, "null");
  expect_error(write(id, 0, payload, request_id(1)), code::kCancelled);
  EXPECT_EQ(read_file(a), before);
  EXPECT_TRUE(leftovers(folder_).empty());

  struct Case {
    mirl::CopyWriteStage stage;
    int occurrence;         // cancel at this occurrence of the stage
    bool copy_in_place;     // cancelled after the replacement
  };
  // The stages in the order a write passes them. Cancelling up to Verified keeps the old copy; at
  // Replaced the new file is already in place and stays, although the reply still says cancelled.
  const Case cases[] = {
      {mirl::CopyWriteStage::Decoded, 1, false},
      {mirl::CopyWriteStage::Piece, 1, false},
      {mirl::CopyWriteStage::Piece, 2, false},
      {mirl::CopyWriteStage::Verified, 1, false},
      {mirl::CopyWriteStage::Replaced, 1, true},
  };
  // Each round uses two fresh ids, 11 and 12, then 13 and 14, up to 20, clear of the 1, 100 and
  // 200 used elsewhere in this test.
  int n = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.stage) * 10 + c.occurrence);
    const std::string rid = request_id(++n);
    // Atomic because the hook runs on the writing thread, not on the one that checks the values.
    std::atomic<int> seen{0};
    std::atomic<bool> leftover_seen{false};
    mirl::set_copy_write_hook_for_test([&](mirl::CopyWriteStage s) {
      // The counter moves only when the stage matches: for the second Piece, the first one sets it
      // to 1 and returns, and the next makes it 2 and goes on to cancel.
      if (s != c.stage || ++seen != c.occurrence) return;
      if (s != mirl::CopyWriteStage::Decoded && s != mirl::CopyWriteStage::Replaced) {
        leftover_seen = !leftovers(folder_).empty();  // the temporary file exists here...
      }
      EXPECT_EQ(call("copy_cancel", {{"requestId", rid}}).text, "null");
    });
    expect_error(write(id, 0, payload, rid), code::kCancelled);
    mirl::set_copy_write_hook_for_test({});
    EXPECT_EQ(read_file(a), c.copy_in_place ? payload : before);
    EXPECT_TRUE(leftovers(folder_).empty());  // ...and never after
    if (c.stage == mirl::CopyWriteStage::Piece || c.stage == mirl::CopyWriteStage::Verified) {
      EXPECT_TRUE(leftover_seen);
    }
    // Puts the old content back in slot 0 for the next round, needed after the Replaced case, and
    // shows that a new write can start.
    ASSERT_TRUE(write(id, 0, before, request_id(++n)).ok);
  }

  // Sent after its write: harmless, and it does not touch the next write.
  EXPECT_EQ(call("copy_cancel", {{"requestId", request_id(100)}}).text, "null");
  EXPECT_TRUE(write(id, 1, payload, request_id(200)).ok);
  expect_error(call("copy_cancel", {{"requestId", "not-a-uuid"}}), code::kFileInvalid);
}

TEST_F(CopyCommandsTest, ASecondWriteWhileOneRunsIsBusy) {
  const std::string id = grant(folder_);
  const fs::path other = data_.path() / "other";
  fs::create_directory(other);
  const std::string other_id = grant(other);

  std::promise<void> reached, release;
  // A shared future can be copied, so the hook can hold its own copy.
  auto released = release.get_future().share();
  mirl::set_copy_write_hook_for_test([&, released](mirl::CopyWriteStage s) {
    if (s != mirl::CopyWriteStage::Decoded) return;
    reached.set_value();
    released.wait();
  });
  // start() and not call(): the reply cannot come before `release` is set further down.
  auto running = start("copy_write", {{"id", id}, {"requestId", request_id(1)}, {"slot", 0},
                                      {"ciphertext", base64url_encode(archive(64))}});
  // From here the first write is known to be running and held inside the hook, so the answers
  // below do not depend on timing.
  reached.get_future().wait();
  // A later write reaching Decoded would call set_value a second time, which throws.
  mirl::set_copy_write_hook_for_test({});

  // Another grant and another folder are busy as well: the limit is one write for the store, not
  // one per folder.
  expect_error(write(other_id, 0, archive(64), request_id(2)), code::kBusy);
  // Forgetting is refused just for the grant in use; the other one can go at once.
  expect_error(call("copy_forget", {{"id", id}}), code::kBusy);
  EXPECT_EQ(call("copy_forget", {{"id", other_id}}).text, "null");

  release.set_value();
  CommandResult r = wait_reply(running, "copy_write");
  EXPECT_TRUE(r.ok) << r.text;
  EXPECT_TRUE(write(id, 1, archive(64), request_id(3)).ok);
  EXPECT_EQ(call("copy_forget", {{"id", id}}).text, "null");
}

TEST_F(CopyCommandsTest, AFolderThatLeadsElsewhereDuringTheWriteIsRefused) {
  const fs::path moved = data_.path() / "moved";
  struct Case {
    const char* name;
    void (*swap)(const fs::path& folder, const fs::path& moved);
  };
  // After each swap the old path still leads to a folder, so checking that it exists is not
  // enough: it must be the same folder, reached without a link.
  const Case cases[] = {
      {"replaced by a link to itself moved",
       [](const fs::path& f, const fs::path& m) {
         fs::rename(f, m);
         fs::create_directory_symlink(m, f);
       }},
      {"replaced by another folder",
       [](const fs::path& f, const fs::path& m) {
         fs::rename(f, m);
         fs::create_directory(f);
       }},
      {"parent replaced by a link",
       [](const fs::path& f, const fs::path& m) {
         // The granted folder is f/inner: its parent moves and a link takes its place.
         fs::rename(f, m);
         fs::create_directory_symlink(m, f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name decides the setup: one starting with "parent" grants the inner folder, so
    // renaming a case can change what it tests.
    const bool nested = std::string(c.name).rfind("parent", 0) == 0;
    fs::create_directories(folder_ / "inner");
    const fs::path granted = nested ? folder_ / "inner" : folder_;
    const std::string id = grant(granted);
    const std::string name = "Mirl-" + id + "-A.mirl";
    ASSERT_TRUE(write(id, 0, archive(64, 'p'), request_id(1)).ok);

    mirl::set_copy_write_hook_for_test([&](mirl::CopyWriteStage s) {
      // At Verified the new data is written and checked and the replacement is still to come, so
      // the refusal depends on looking at the folder again after this point.
      if (s == mirl::CopyWriteStage::Verified) c.swap(folder_, moved);
    });
    expect_error(write(id, 0, archive(64, 'n'), request_id(2)), code::kPermission);
    mirl::set_copy_write_hook_for_test({});

    const fs::path held = nested ? moved / "inner" : moved;  // where the folder really is now
    EXPECT_EQ(read_file(held / name), archive(64, 'p'));
    // The temporary file is gone from the moved folder, though the granted path no longer leads
    // there directly, so the clean-up cannot rely on that path.
    EXPECT_TRUE(leftovers(held).empty());

    // Where folder_ is now a link this removes just the link, so the moved folder needs its own
    // removal.
    fs::remove_all(folder_);
    fs::remove_all(moved);
    fs::create_directory(folder_);
  }
}

TEST_F(CopyCommandsTest, AnUnusableWriteStateFailsWritesAndCancellations) {
  const std::string id = grant(folder_);
  store_->poison_for_test();
  // Writing and cancelling report kReadbackFailed, while forgetting reports kPermission for the
  // same unusable state.
  expect_error(write(id, 0, archive(64), request_id(1)), code::kReadbackFailed);
  expect_error(call("copy_cancel", {{"requestId", request_id(1)}}), code::kReadbackFailed);
  expect_error(call("copy_forget", {{"id", id}}), code::kPermission);
  EXPECT_TRUE(fs::is_empty(folder_));
}

}  // namespace
