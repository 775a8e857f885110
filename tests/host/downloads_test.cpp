// Downloads move into the download folder under a free name, never over
// anything that sits at that name and never through a link.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/context_menu.h"
#include "app/downloads.h"
#include "base/files.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using mirl::test::read_file;
using mirl::test::TempDir;
using mirl::test::write_file;

namespace {

// Attempt 1 gives the bare name; later attempts put the number before the extension, so
// "manuscrit.mirl" at attempt 3 becomes "manuscrit (3).mirl". Only the part after the last slash
// counts, and when that is empty, ".." or contains a line break, the name falls back to "fichier".
TEST(Downloads, CandidateNames) {
  struct Case {
    const char* suggested;
    int attempt;
    const char* name;
  } cases[] = {
      {"references.json", 1, "references.json"},
      {"manuscrit.mirl", 3, "manuscrit (3).mirl"},
      {"notes", 2, "notes (2)"},
      {".hidden", 2, ".hidden (2)"},  // a leading dot is no extension
      {"../../etc/evil.md", 1, "evil.md"},
      {"a/b/c.txt", 1, "c.txt"},
      {"", 1, "fichier"},
      {"..", 1, "fichier"},
      {"dir/", 1, "fichier"},
      {"a\nb.md", 1, "fichier"},
  };
  for (const auto& c : cases) EXPECT_EQ(mirl::download_candidate(c.suggested, c.attempt), c.name) << c.suggested;
}

// Gives each test a staging folder, a download folder and a file outside both that no placement
// may touch. Both folders are handed over as open descriptors, with names relative to them.
class PlaceDownload : public ::testing::Test {
 protected:
  // Declared first because the paths below are built from it, and destroyed last, after the
  // descriptors.
  TempDir root_;
  fs::path staging_ = root_.path() / "staging";
  fs::path downloads_ = root_.path() / "downloads";
  fs::path victim_ = root_.path() / "victim.txt";
  mirl::UniqueFd from_, to_;

  void SetUp() override {
    fs::create_directory(staging_);
    fs::create_directory(downloads_);
    write_file(victim_, "untouched");
    // O_DIRECTORY makes the open fail on anything but a folder.
    from_ = mirl::UniqueFd(::open(staging_.c_str(), O_RDONLY | O_DIRECTORY));
    to_ = mirl::UniqueFd(::open(downloads_.c_str(), O_RDONLY | O_DIRECTORY));
  }
  // Writes the staged file anew on each call, because a successful placement moves it away.
  // Returns the name finally used, or nothing on failure.
  std::optional<std::string> place(const std::string& content) {
    write_file(staging_ / "references.json", content);
    return mirl::place_download(from_.get(), "references.json", to_.get(), "references.json");
  }
};

// Covers the kinds of entry that could hold the name. A check that follows links would see the
// dangling one as free, and a plain rename would replace an existing file or a link.
TEST_F(PlaceDownload, AnythingAtTheNameCountsAsTakenAndStaysAsItWas) {
  struct Case {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& victim);
  } cases[] = {
      {"existing file", [](const fs::path& at, const fs::path&) { write_file(at, "older"); }},
      {"link to a file", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim, at); }},
      {"dangling link", [](const fs::path& at, const fs::path& victim) { fs::create_symlink(victim.string() + ".gone", at); }},
      {"FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the previous case planted, whatever its kind; a link is removed without touching
    // its target.
    fs::remove_all(downloads_);
    fs::create_directory(downloads_);
    // The old descriptor still refers to the folder just deleted, so it must be opened again
    // before anything can be placed in the new one.
    to_ = mirl::UniqueFd(::open(downloads_.c_str(), O_RDONLY | O_DIRECTORY));
    c.plant(downloads_ / "references.json", victim_);
    auto placed = place("new cards");
    ASSERT_TRUE(placed);
    // The planted entry uses up attempt 1, so the file lands at attempt 2.
    EXPECT_EQ(*placed, "references (2).json");
    EXPECT_EQ(read_file(downloads_ / "references (2).json"), "new cards");
    // In the link case, writing through the link would have changed this file.
    EXPECT_EQ(read_file(victim_), "untouched");
    // Writing through the dangling link would have created its target.
    EXPECT_FALSE(fs::exists(victim_.string() + ".gone"));
    // The staged file was moved, not copied.
    EXPECT_FALSE(fs::exists(staging_ / "references.json"));
  }
}

// Each placement finds the names left by the earlier ones, so the number grows by one each time.
// The first file is read back at the end to show that later downloads did not overwrite it.
TEST_F(PlaceDownload, FreeNameAndTheNextOnes) {
  EXPECT_EQ(place("one").value_or(""), "references.json");
  EXPECT_EQ(place("two").value_or(""), "references (2).json");
  EXPECT_EQ(place("three").value_or(""), "references (3).json");
  EXPECT_EQ(read_file(downloads_ / "references.json"), "one");
  EXPECT_EQ(read_file(downloads_ / "references (3).json"), "three");
}

// The second argument matters for the inspector entry: it is dropped when false and kept when
// true. Both lists are checked with false.
TEST(ContextMenu, KeepsOnlyWhatWritingNeeds) {
  for (auto action : {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_CUT,
                      WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS,
                      WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI})
    EXPECT_TRUE(mirl::context_menu_keeps(action, false)) << action;
  for (auto action :
       {WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK, WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK, WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
        WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
        WEBKIT_CONTEXT_MENU_ACTION_RELOAD, WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM})
    EXPECT_FALSE(mirl::context_menu_keeps(action, false)) << action;
  // The same action was refused above, so the flag alone makes the difference.
  EXPECT_TRUE(mirl::context_menu_keeps(WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT, true));
}

}  // namespace
