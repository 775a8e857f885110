/*
 * Feeds valid input, and variants that differ from it in one detail, to the argument check for
 * commands and to the validation of file-export records and names. kId and begin() supply the
 * valid starting point that the export tests alter. The last test runs the export command's
 * handler itself, which answers with an error code even for a well-formed record.
 */
#include <gtest/gtest.h>

#include "app/bridge.h"
#include "file_exports.h"

namespace mirl {
namespace {

// check_arguments returns an empty string when it accepts, and otherwise text holding the
// argument's name in backquotes, which is the one part matched here.
TEST(BridgeArguments, MissingOrMistypedArgumentsAreNamed) {
  CommandSpec spec{"copy_write",
                   {{"id", ArgType::String}, {"slot", ArgType::Integer}, {"leave", ArgType::Boolean}},
                   nullptr};
  using nlohmann::json;
  EXPECT_EQ(check_arguments(spec, json{{"id", "x"}, {"slot", 1}, {"leave", true}}), "");
  EXPECT_EQ(check_arguments(spec, json{{"id", "x"}, {"slot", 1}, {"leave", true}, {"extra", 0}}), "");
  // An argument must have exactly its type: 1.5 is no integer, "1" is not converted, and null does
  // not pass for a boolean.
  struct Case {
    json args;
    const char* named;
  } cases[] = {
      {json{{"slot", 1}, {"leave", true}}, "`id`"},
      {json{{"id", 3}, {"slot", 1}, {"leave", true}}, "`id`"},
      {json{{"id", "x"}, {"slot", 1.5}, {"leave", true}}, "`slot`"},
      {json{{"id", "x"}, {"slot", "1"}, {"leave", true}}, "`slot`"},
      {json{{"id", "x"}, {"slot", 1}, {"leave", nullptr}}, "`leave`"},
  };
  for (const auto& c : cases) {
    std::string failure = check_arguments(spec, c.args);
    EXPECT_NE(failure.find(c.named), std::string::npos) << c.args.dump() << " → " << failure;
  }
  EXPECT_NE(check_arguments(spec, json::array()), "");
}

TEST(BridgeArguments, OptionalArgumentsAreCheckedOnlyWhenGiven) {
  // The third value marks an argument as optional; without it, as for `requestId`, absence is a
  // failure.
  CommandSpec spec{"assistance_request", {{"requestId", ArgType::String}, {"recover", ArgType::Boolean, true}}, nullptr};
  using nlohmann::json;
  EXPECT_EQ(check_arguments(spec, json{{"requestId", "x"}}), "");
  EXPECT_EQ(check_arguments(spec, json{{"requestId", "x"}, {"recover", false}}), "");
  EXPECT_NE(check_arguments(spec, json{{"requestId", "x"}, {"recover", "yes"}}).find("`recover`"), std::string::npos);
  EXPECT_NE(check_arguments(spec, json{{"recover", true}}).find("`requestId`"), std::string::npos);
}

// A lower-case version 4 UUID: the third group starts with 4 and the fourth with 9. The refused
// ids below put 3 and c in those places.
const std::string kId = "0f8e2c3a-1b2c-4d3e-9f00-aabbccddeeff";

std::string begin(const std::string& extra_or_override) {
  return R"({"requestId":")" + kId + R"(","filename":"manuscrit.mirl","mimeType":"application/octet-stream","bytes":12,"sha256":")" +
         std::string(64, 'a') + "\"" + extra_or_override + "}";
}

TEST(FileExport, ValidatesEveryRecord) {
  EXPECT_TRUE(valid_export_request("begin", begin("")));
  EXPECT_TRUE(valid_export_request("append", R"({"requestId":")" + kId + R"(","offset":262144,"data":"QUJD"})"));
  EXPECT_TRUE(valid_export_request("finish", R"({"requestId":")" + kId + R"("} )"));
  EXPECT_TRUE(valid_export_request("cancel", R"({"requestId":")" + kId + R"("})"));

  struct Case {
    const char* name;
    std::string action, body;
  } bad[] = {
      {"unknown action", "Begin", begin("")},
      {"extra field", "begin", begin(R"(,"x":1)")},
      {"duplicate field", "finish", R"({"requestId":")" + kId + R"(","requestId":")" + kId + R"("})"},
      {"trailing data", "finish", R"({"requestId":")" + kId + R"("} x)"},
      {"upper-case id", "finish", R"({"requestId":"0F8E2C3A-1B2C-4D3E-9F00-AABBCCDDEEFF"})"},
      {"not version 4", "finish", R"({"requestId":"0f8e2c3a-1b2c-3d3e-9f00-aabbccddeeff"})"},
      {"bad variant", "finish", R"({"requestId":"0f8e2c3a-1b2c-4d3e-cf00-aabbccddeeff"})"},
      {"negative offset", "append", R"({"requestId":")" + kId + R"(","offset":-1,"data":""})"},
      {"fractional offset", "append", R"({"requestId":")" + kId + R"(","offset":1.5,"data":""})"},
      {"not an object", "finish", "[]"},
  };
  for (const auto& c : bad) EXPECT_FALSE(valid_export_request(c.action, c.body)) << c.name;

  std::string near_limit = R"({"requestId":")" + kId + R"(","offset":0,"data":")";
  // The closing quote and brace take the last 2 bytes: with a limit of 100 and a prefix of 70, 28
  // letters are added, and 70 + 28 + 2 = 100.
  near_limit += std::string(kExportBodyLimit - near_limit.size() - 2, 'A') + "\"}";
  ASSERT_EQ(near_limit.size(), kExportBodyLimit);
  EXPECT_TRUE(valid_export_request("append", near_limit));
  std::string over = near_limit;
  // Inserting before the last two characters keeps the extra letter inside the string, so the body
  // stays well-formed JSON and is one byte too long.
  over.insert(over.size() - 2, "A");
  EXPECT_FALSE(valid_export_request("append", over));
}

TEST(FileExport, BeginLimits) {
  // `value` is JSON text, so a string has to bring its own quotes.
  auto with = [](const std::string& field, const std::string& value) {
    nlohmann::json r = nlohmann::json::parse(begin(""));
    r[field] = nlohmann::json::parse(value);
    return valid_export_request("begin", r.dump());
  };
  EXPECT_TRUE(with("bytes", "134217728"));
  EXPECT_FALSE(with("bytes", "134217729"));
  EXPECT_FALSE(with("bytes", "0"));
  EXPECT_FALSE(with("sha256", "\"" + std::string(64, 'A') + "\""));
  EXPECT_FALSE(with("sha256", "\"" + std::string(63, 'a') + "\""));
  EXPECT_FALSE(with("mimeType", "\"\""));
  EXPECT_FALSE(with("mimeType", "\"" + std::string(101, 'a') + "\""));
  // The escape turns into a control character only on parsing, so the check has to look at the
  // decoded text.
  EXPECT_FALSE(with("mimeType", "\"text/plain\\u0001\""));
}

TEST(FileExport, FileNameRules) {
  for (const char* good : {"manuscrit.mirl", "atelier.mirlworkshop", "La Nuit — acte 1.docx", "script.fountain",
                           "references.json", "a.txt", "notes.md", "lecteur.html", "x.mirlgen", "y.mirlreceipt"})
    EXPECT_TRUE(valid_export_file_name(good)) << good;
  // Case matters in the ending, and a bare ending has no name before it. One literal is split
  // before "b.md" because b would be read as another hex digit of the escape.
  for (const char* bad : {"", ".", "a..b.md", "notes.MD", "notes.pdf", " notes.md", "notes.md ", "notes.md.",
                          "a/b.md", "a\\b.md", "a:b.md", "a*b.md", "a?b.md", "a\"b.md", "a<b.md", "a|b.md",
                          "a\tb.md", "\xc2\x85notes.md", "a\xc2\x9f" "b.md", "\xff.md", ".md"})
    EXPECT_FALSE(valid_export_file_name(bad)) << bad;
  // The limit counts the ending too: 157 + 3 = 160 passes and 161 does not.
  EXPECT_TRUE(valid_export_file_name(std::string(157, 'a') + ".md"));
  EXPECT_FALSE(valid_export_file_name(std::string(158, 'a') + ".md"));
}

TEST(FileExport, CommandAlwaysRefuses) {
  CommandSpec spec = file_export_command();
  std::string got;
  // The record is well formed, so the refusal does not come from validation. `got` is read right
  // after the call, so the reply must come before the handler returns.
  spec.handler({"main", "app://localhost/", "app://localhost/"}, {{"action", "finish"}, {"body", R"({"requestId":")" + kId + R"("})"}},
               [&](CommandResult r) { got = r.ok ? "ok" : r.text; });
  EXPECT_EQ(got, "MIRL_FILE_EXPORT_FAILED");
}

}  // namespace
}  // namespace mirl
