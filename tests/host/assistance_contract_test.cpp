// The assistance records the host reads and writes: the arguments of
// assistance_request, the answers it shapes, the authorization address, the
// ready line, the launch descriptor and the host id.
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assistance_contract.h"
#include "assistance_program.h"
#include "support/test_files.h"

namespace {

using nlohmann::json;
namespace a = mirl::assistance;
using mirl::test::TempDir;
using mirl::test::read_file;
using mirl::test::write_file;

// A lower-case version-4 UUID, whose third group starts with 4. Two of the request cases change
// only its letter case or that digit to get a refusal.
constexpr const char* kId = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
// Used as the page's session token. Its 64 characters do not form a UUID, so it cannot be mistaken
// for the program's token, which has the form of kId.
const std::string kFront(64, 'a');

// The members a record may have depend on its action: connection takes neither csrf nor body and
// may set recover, while infer needs both and may not set recover to true. A recover of false is
// accepted there, so the value counts and not just its presence.
TEST(AssistanceContract, RequestArgumentsFollowTheAction) {
  struct Case {
    const char* what;
    json args;
    bool valid;
  };
  // Nested braces whose pairs start with a string become a JSON object, so args is a record with
  // the listed members.
  const Case cases[] = {
      {"a plain connection", {{"requestId", kId}, {"action", "connection"}}, true},
      {"a recovering connection", {{"requestId", kId}, {"action", "connection"}, {"recover", true}}, true},
      {"connection with a csrf", {{"requestId", kId}, {"action", "connection"}, {"csrf", kFront}}, false},
      {"connection with a body", {{"requestId", kId}, {"action", "connection"}, {"body", ""}}, false},
      {"infer", {{"requestId", kId}, {"action", "infer"}, {"csrf", kFront}, {"body", "{}"}}, true},
      {"infer recovering", {{"requestId", kId}, {"action", "infer"}, {"csrf", kFront}, {"body", "{}"}, {"recover", true}},
       false},
      {"infer with recover false", {{"requestId", kId}, {"action", "infer"}, {"csrf", kFront}, {"body", "{}"}, {"recover", false}},
       true},
      {"infer without csrf", {{"requestId", kId}, {"action", "infer"}, {"body", "{}"}}, false},
      {"infer without body", {{"requestId", kId}, {"action", "infer"}, {"csrf", kFront}}, false},
      {"a csrf with a dot", {{"requestId", kId}, {"action", "select"}, {"csrf", "a.b"}, {"body", "{}"}}, false},
      {"an upper-case request id", {{"requestId", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"}, {"action", "connection"}}, false},
      {"a version-1 request id", {{"requestId", "0a1b2c3d-4e5f-1a6b-8c7d-9e0f1a2b3c4d"}, {"action", "connection"}}, false},
      {"an unknown action", {{"requestId", kId}, {"action", "native/cancel"}}, false},
      {"a body of 524288 bytes", {{"requestId", kId}, {"action", "infer"}, {"csrf", kFront}, {"body", std::string(524288, 'x')}},
       true},
      {"a body of 524289 bytes", {{"requestId", kId}, {"action", "infer"}, {"csrf", kFront}, {"body", std::string(524289, 'x')}},
       false},
  };
  // The body limit is inclusive: 524288 bytes, or 512 KiB, pass and one more is refused. The what
  // text names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(static_cast<bool>(a::read_relay_request(c.args)), c.valid) << c.what;

  auto read = a::read_relay_request({{"requestId", kId}, {"action", "disconnect"}, {"csrf", kFront}, {"body", "{}"}});
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value->action, a::Action::Disconnect);
  EXPECT_EQ(*read.value->body, "{}");
  // Arguments without any of the members are reported through error with the kInvalid code.
  EXPECT_EQ(a::read_relay_request({}).error, a::code::kInvalid);
}

TEST(AssistanceContract, TextRulesCountUtf16Units) {
  EXPECT_TRUE(a::is_label("Compte"));
  // Made of blanks only, so it is no label, even though two of its three characters lie outside
  // ASCII.
  EXPECT_FALSE(a::is_label(" \xC2\xA0\xE3\x80\x80"));  // space, no-break space, ideographic space
  EXPECT_FALSE(a::is_label("a\tb"));
  EXPECT_FALSE(a::is_label("a\x7f"));
  EXPECT_TRUE(a::is_model_id(std::string(160, 'm')));
  EXPECT_FALSE(a::is_model_id(std::string(161, 'm')));
  // 80 emoji are 160 UTF-16 units, 81 are 162.
  std::string emoji;
  // Each emoji takes four bytes in UTF-8 but two UTF-16 units. The accepted string is thus 320
  // bytes long, and a limit of 160 counted in bytes would wrongly refuse it.
  for (int i = 0; i < 80; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_TRUE(a::is_model_id(emoji));
  EXPECT_FALSE(a::is_model_id(emoji + "\xF0\x9F\x98\x80"));
  // Both texts are far shorter than the limit of 10, so the refusal can only come from their
  // invalid UTF-8.
  EXPECT_FALSE(a::is_text_of_at_most("\xED\xA0\x80", 10));  // an encoded surrogate half
  EXPECT_FALSE(a::is_text_of_at_most("\xC0\xAF", 10));      // an overlong form
  EXPECT_TRUE(a::is_session_token(std::string(256, 'Z')));
  EXPECT_FALSE(a::is_session_token(std::string(257, 'Z')));
  EXPECT_TRUE(a::is_profile_id("p_1-X"));
  EXPECT_FALSE(a::is_profile_id(std::string(65, 'p')));
}

TEST(AssistanceContract, SessionAnswersHaveTheirTokenReplaced) {
  const std::string body = R"({"phase":"connected","csrf":")" + std::string(kId) +
                           R"(","models":[{"id":"m","name":"M"}],"account":"A"})";
  auto read = a::read_session_answer(body);
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value->token, kId);
  // Parsed again instead of compared as text, so member order does not matter here. The models
  // check shows that nested members survive the token replacement.
  auto rewritten = json::parse(a::with_session_token(read.value->object, kFront));
  EXPECT_EQ(rewritten["csrf"], kFront);
  EXPECT_EQ(rewritten["models"][0]["name"], "M");

  // Refused in turn: a token that is no UUID, a repeated csrf key, an array at the top level, a
  // missing csrf, an upper-case UUID and 40 nested arrays. In the repeated and the nested case the
  // first csrf is valid, so the refusal comes from the structure of the JSON.
  for (const std::string bad : {std::string(R"({"csrf":"abc"})"), std::string(R"({"csrf":")") + kId + R"(","csrf":"x"})",
                                std::string(R"([")") + kId + "\"]", std::string(R"({"phase":"connected"})"),
                                std::string(R"({"csrf":"0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"})"),
                                std::string(R"({"csrf":")") + kId + R"(","deep":)" + std::string(40, '[') + std::string(40, ']') + "}"}) {
    EXPECT_FALSE(a::read_session_answer(bad)) << bad;
  }
}

TEST(AssistanceContract, AuthorizationAddressIsCanonicalAndOnTheProviderHost) {
  const std::string host = "auth.example.test";
  struct Case {
    std::string url;
    bool valid;
  };
  // An accepted address has the exact scheme, host and path and a query that is not empty. It must
  // also be written as a URL parser would write it: the default port 443, an upper-case host and a
  // raw space, quote or non-ASCII byte in the query would all change in parsing.
  const Case cases[] = {
      {"https://auth.example.test/api/accounts/authorize?client_id=c&state=s&redirect_uri=http%3A%2F%2F127.0.0.1", true},
      {"https://auth.example.test/api/accounts/authorize?a", true},
      {"https://auth.example.test/api/accounts/authorize", false},
      {"https://auth.example.test/api/accounts/authorize?", false},
      {"https://auth.example.test:443/api/accounts/authorize?a=1", false},
      {"https://auth.example.test/api/accounts/authorize?a=1#frag", false},
      {"https://auth.example.test/api/accounts/authorize/?a=1", false},
      {"https://AUTH.example.test/api/accounts/authorize?a=1", false},
      {"https://user@auth.example.test/api/accounts/authorize?a=1", false},
      {"http://auth.example.test/api/accounts/authorize?a=1", false},
      {"https://auth.example.test.evil/api/accounts/authorize?a=1", false},
      {"https://auth.example.test/api/accounts/authorize?a=b c", false},
      {"https://auth.example.test/api/accounts/authorize?a=\x01", false},
      {"https://auth.example.test/api/accounts/authorize?a='", false},
      {"https://auth.example.test/api/accounts/authorize?a=\xC3\xA9", false},
      {"https://auth.example.test/api/accounts/authorize?" + std::string(16384 - 49, 'q'), true},
      {"https://auth.example.test/api/accounts/authorize?" + std::string(16384 - 48, 'q'), false},
  };
  // The address up to and including the question mark is 49 characters long. Adding 16384 - 49
  // letters therefore reaches exactly 16384, which passes, and 16384 - 48 letters give 16385,
  // which does not.
  for (const auto& c : cases) EXPECT_EQ(a::is_authorization_address(c.url, host), c.valid) << c.url;

  auto read = a::read_authorization_answer(R"({"url":"https://auth.example.test/api/accounts/authorize?state=s"})", host);
  ASSERT_TRUE(read);
  // The bare form stops before the question mark, so it does not carry the state value from the
  // query.
  EXPECT_EQ(read.value->bare, "https://auth.example.test/api/accounts/authorize");
  // One unknown member refuses the whole answer, although its url is the one accepted just above.
  EXPECT_FALSE(a::read_authorization_answer(
      R"({"url":"https://auth.example.test/api/accounts/authorize?state=s","extra":1})", host));
}

TEST(AssistanceContract, RelayAnswerRecordHasExactlyItsThreeMembers) {
  auto ok = a::relay_answer_record({200, std::string("application/json"), "{}"});
  // The keys appear in alphabetical order because nlohmann objects sort them. An absent content
  // type is written as null and not left out, so the record keeps its shape.
  EXPECT_EQ(ok.dump(), R"({"body":"{}","contentType":"application/json","status":200})");
  auto refused = a::relay_answer_record({503, std::nullopt, ""});
  EXPECT_EQ(refused.dump(), R"({"body":"","contentType":null,"status":503})");
  EXPECT_TRUE(a::is_json_content_type("application/json;charset=utf-8"));
  // A single space after the semicolon is enough for a refusal, so the value has to be written as
  // in the accepted line.
  EXPECT_FALSE(a::is_json_content_type("application/json; charset=utf-8"));
  EXPECT_FALSE(a::is_json_content_type("text/json"));
  EXPECT_EQ(a::cancellation_body(kId), std::string(R"({"requestId":")") + kId + "\"}");
}

TEST(AssistanceProgram, ReadyLineRules) {
  struct Case {
    std::string line;
    int port;  // 0: refused
  };
  // Key order, blanks around the object and a trailing carriage return do not matter, but types
  // do: 80.0 and "1" are refused although their values look right. So are a port outside 1 to
  // 65535, an extra or repeated member and anything that follows the object.
  const Case cases[] = {
      {R"({"version":1,"port":4321})", 4321},
      {R"({"port":4321,"version":1})", 4321},
      {" {\"version\":1,\"port\":65535} \t", 65535},
      {"{\"version\":1,\"port\":80}\r", 80},
      {R"({"version":2,"port":4321})", 0},
      {R"({"version":1,"port":0})", 0},
      {R"({"version":1,"port":65536})", 0},
      {R"({"version":1,"port":80.0})", 0},
      {R"({"version":"1","port":80})", 0},
      {R"({"version":1,"port":80,"extra":1})", 0},
      {R"({"version":1})", 0},
      {R"({"version":1,"port":80} x)", 0},
      {R"({"version":1,"port":80}{})", 0},
      {R"({"version":1,"version":1,"port":80})", 0},
      {"", 0},
  };
  // A refused line yields no value, which value_or turns into the 0 of the table; no accepted row
  // uses 0 as its port.
  for (const auto& c : cases) EXPECT_EQ(a::parse_ready_line(c.line).value_or(0), c.port) << c.line;
}

TEST(AssistanceProgram, ReadyLineReaderBoundsTheLineAsItArrives) {
  const std::string ready = R"({"version":1,"port":7})";
  // Blanks after the object are allowed, so padding sets the length while the line stays valid.
  // The argument must be at least the 22 bytes of ready, or the unsigned subtraction wraps around.
  auto padded = [&](std::size_t bytes) { return ready + std::string(bytes - ready.size(), ' '); };

  a::ReadyLineReader exact;
  EXPECT_EQ(exact.feed(padded(1024).substr(0, 500)), a::ReadyLineReader::State::Waiting);
  // The remaining 524 bytes bring the line to exactly 1024. Output after the line feed arrives in
  // the same piece and must not disturb the result.
  EXPECT_EQ(exact.feed(padded(1024).substr(500) + "\nmore output"), a::ReadyLineReader::State::Complete);
  EXPECT_EQ(exact.port(), 7);

  a::ReadyLineReader with_cr;
  // The carriage return is not counted against the limit: a byte 1025 is accepted when it belongs
  // to the line ending.
  EXPECT_EQ(with_cr.feed(padded(1024) + "\r\n"), a::ReadyLineReader::State::Complete);

  // Refused on its 1025th byte, without waiting for a line feed that may never come.
  a::ReadyLineReader too_long;
  EXPECT_EQ(too_long.feed(padded(1025)), a::ReadyLineReader::State::Refused);

  a::ReadyLineReader split;
  // The first piece is not valid JSON by itself. Waiting shows that an unfinished line is not
  // judged before its line feed arrives.
  EXPECT_EQ(split.feed("{\"version\":1,"), a::ReadyLineReader::State::Waiting);
  EXPECT_EQ(split.feed("\"port\":9}\n"), a::ReadyLineReader::State::Complete);
  EXPECT_EQ(split.port(), 9);
}

TEST(AssistanceProgram, DescriptorIsOneLineInItsOrder) {
  const std::string d = a::launch_descriptor(std::string(64, 'c'), "urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
                                             "/data/app \"x\"/assistance");
  // The order is fixed and not alphabetical, so writing out a sorted JSON object would not match.
  // Quotes in the folder name are escaped, and the final line feed ends the descriptor.
  EXPECT_EQ(d, "{\"version\":1,\"capability\":\"" + std::string(64, 'c') +
                   "\",\"hostId\":\"urn:uuid:0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d\","
                   "\"storageDirectory\":\"/data/app \\\"x\\\"/assistance\"}\n");
}

TEST(AssistanceProgram, StorageFolderAndHostId) {
  TempDir tmp;
  // Neither "deep" nor the folder inside it exists yet, so preparing the storage also has to
  // create the parents.
  const std::string data = (tmp.path() / "deep" / "app.mirl.writer").string();
  EXPECT_FALSE(a::prepare_storage_directory("relative/path"));

  auto storage = a::prepare_storage_directory(data);
  ASSERT_TRUE(storage) << storage.error;
  EXPECT_EQ(*storage.value, data + "/assistance");
  struct stat st {};
  ASSERT_EQ(::stat(storage.value->c_str(), &st), 0);
  // The mask drops the file type that st_mode also holds and leaves the permission bits: access
  // for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  auto id = a::read_or_create_host_id(*storage.value);
  ASSERT_TRUE(id) << id.error;
  EXPECT_TRUE(a::is_host_id(*id.value));
  const std::string file = *storage.value + "/host-id";
  EXPECT_EQ(read_file(file), *id.value + "\n");
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The second call has to find the id on disk, since a newly made one would differ.
  EXPECT_EQ(*a::read_or_create_host_id(*storage.value).value, *id.value) << "kept once made";

  // Without its line feed it still reads; anything else is refused, never replaced.
  write_file(file, *id.value);
  EXPECT_EQ(*a::read_or_create_host_id(*storage.value).value, *id.value);
  // A valid file holds 45 characters, 9 of prefix and 36 of UUID, and at most one line feed. An
  // empty file, a second line feed, upper-case digits and 65 bytes each break that form.
  for (const std::string bad : {std::string(""), *id.value + "\n\n", std::string("urn:uuid:0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D\n"),
                                std::string(65, 'x')}) {
    write_file(file, bad);
    EXPECT_FALSE(a::read_or_create_host_id(*storage.value)) << bad;
    EXPECT_EQ(read_file(file), bad);
  }

  // A link in place of the storage folder or the host id file is not followed.
  TempDir other;
  const std::string linked = (tmp.path() / "linked").string();
  ASSERT_EQ(::mkdir(linked.c_str(), 0700), 0);
  // The link leads to an existing folder, so following it would work; the refusal is due to the
  // link itself.
  ASSERT_EQ(::symlink(other.path().c_str(), (linked + "/assistance").c_str()), 0);
  EXPECT_FALSE(a::prepare_storage_directory(linked));
  ::unlink(file.c_str());
  ASSERT_EQ(::symlink((other.path() / "id").c_str(), file.c_str()), 0);
  // A valid id lies behind the link, so its content cannot be the reason for the refusal.
  write_file(other.path() / "id", *id.value + "\n");
  EXPECT_FALSE(a::read_or_create_host_id(*storage.value));
}

TEST(AssistanceProgram, ProgramFilesMustBeRegularAndBounded) {
  TempDir tmp;
  const auto dir = tmp.path() / "assistance";
  EXPECT_FALSE(a::check_program_files(tmp.path().string())) << "no folder";
  std::filesystem::create_directory(dir);
  // Files are added and altered step by step from here, so each failing check differs from an
  // accepted state in one respect.
  write_file(dir / "bun", "#!/bin/sh\n");
  write_file(dir / "native-assistance.mjs", "");
  ::chmod((dir / "bun").c_str(), 0755);
  EXPECT_FALSE(a::check_program_files(tmp.path().string())) << "empty script";
  // One byte is enough: the script must not be empty, but what it contains is not looked at.
  write_file(dir / "native-assistance.mjs", "1");
  auto files = a::check_program_files(tmp.path().string());
  ASSERT_TRUE(files) << files.error;
  EXPECT_EQ(files.value->runtime, (dir / "bun").string());
  ::chmod((dir / "bun").c_str(), 0644);
  EXPECT_FALSE(a::check_program_files(tmp.path().string())) << "runtime not executable";
  ::chmod((dir / "bun").c_str(), 0755);
  // Moving the accepted script and linking to it keeps the same content reachable under the
  // expected name, so only the link can cause the refusal.
  std::filesystem::rename(dir / "native-assistance.mjs", dir / "real.mjs");
  ASSERT_EQ(::symlink((dir / "real.mjs").c_str(), (dir / "native-assistance.mjs").c_str()), 0);
  EXPECT_FALSE(a::check_program_files(tmp.path().string())) << "script is a link";
}

}  // namespace
