// The browser edition's assistance route: mirl-server launches a stand-in
// assistance program (the host tests' own, run by the real runtime) and
// relays /assistance/* to it with the headers the program checks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support.h"

#ifndef MIRL_TEST_BUN
#error "MIRL_TEST_BUN (the runtime) comes from the build"
#endif
#ifndef MIRL_FAKE_ASSISTANCE
#error "MIRL_FAKE_ASSISTANCE (the stand-in program) comes from the build"
#endif

namespace mirl::server {
namespace {
using namespace testing;

// One HTTP reply cut at its first blank line; head holds the status line and headers without the
// separating CRLFCRLF.
struct Answer {
  int status = 0;
  std::string head, body;
};

// With no blank line in the reply, substr(0, npos) puts all of it in head and body stays empty, so
// a connection closed early is still a usable value.
Answer split(const std::string& raw) {
  Answer a;
  a.status = status_of(raw);
  auto at = raw.find("\r\n\r\n");
  a.head = raw.substr(0, at);
  if (at != std::string::npos) a.body = raw.substr(at + 4);
  return a;
}

// A file that cannot be opened gives "", which lets logged() and descriptors() run before the
// program has written a log.
std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The JSON lines the stand-in logged for `path`, in order.
std::vector<std::string> logged(const std::string& log, const std::string& path) {
  // The match is on raw text, so the log must put no space around the colon. The quote that closes
  // the path keeps "/assistance/infer" from also matching a longer path.
  std::vector<std::string> lines;
  std::istringstream in(read_file(log));
  for (std::string line; std::getline(in, line);)
    if (line.find("\"path\":\"" + path + "\"") != std::string::npos) lines.push_back(line);
  return lines;
}

// Counts launches, as the log gets one descriptor line per start of the program; each comparison
// adds 0 or 1.
std::size_t descriptors(const std::string& log) {
  std::size_t n = 0;
  std::istringstream in(read_file(log));
  for (std::string line; std::getline(in, line);) n += line.starts_with("{\"descriptor\"");
  return n;
}

// Finds a string member by text, without parsing JSON: the first match of the name counts, the
// value ends at the next quote, and a missing or non-string member gives "". For {"csrf":"abc"}
// the key is 8 characters long and found at 1, so the value starts at 9 and the quote at 12 ends
// it.
std::string member(const std::string& line, const std::string& name) {
  std::string key = "\"" + name + "\":\"";
  auto at = line.find(key);
  if (at == std::string::npos) return "";
  at += key.size();
  return line.substr(at, line.find('"', at) - at);
}

// Tests must call start() before any request: the server is optional so that the program's folder
// and the environment can be prepared first, with a ready line that differs by test.
class AssistanceRoute : public ::testing::Test {
 protected:
  void start(const std::string& ready = "") {
    std::string program = resources.path() + "/assistance";
    resources.write("assistance/native-assistance.mjs", read_file(MIRL_FAKE_ASSISTANCE));
    // The runtime is reached through a small shell script under the name the server launches. exec
    // replaces the shell, so the runtime keeps the launched process's id and its exit is seen
    // directly; "$@" passes the arguments on unchanged.
    resources.write("assistance/bun", std::string("#!/bin/sh\nexec '") + MIRL_TEST_BUN + "' \"$@\"\n");
    ::chmod((program + "/bun").c_str(), 0755);
    log = data.path() + "/log.jsonl";
    ::setenv("MIRL_FAKE_LOG", log.c_str(), 1);
    // The environment belongs to the test process and outlives a test, so a ready line set by an
    // earlier one has to be cleared here. Both variables are set before the server starts because
    // a process gets its environment at launch.
    if (ready.empty())
      ::unsetenv("MIRL_FAKE_READY");
    else
      ::setenv("MIRL_FAKE_READY", ready.c_str(), 1);
    server.emplace(std::vector<std::string>{"--assistance", resources.path(), "--assistance-data", data.path() + "/data"});
    host = "127.0.0.1:" + std::to_string(server->port());
    origin = "http://" + host;
  }

  Answer get(const std::string& path, const std::string& extra = "") {
    return split(raw_exchange(server->port(), "GET " + path + " HTTP/1.1\r\nHost: " + host +
                                                  "\r\nAccept: application/json\r\nConnection: close\r\n" + extra + "\r\n"));
  }

  // Sends what the page would send unless extra names its own Origin or Content-Type. A test can
  // thus replace one header without sending it twice, and "Origin:\r\n" stands for an empty one.
  // Lines in extra must end in CRLF.
  Answer post(const std::string& path, const std::string& body, const std::string& csrf, std::string extra = "",
              std::chrono::milliseconds timeout = 5s) {
    if (extra.find("Origin:") == std::string::npos) extra += "Origin: " + origin + "\r\n";
    if (extra.find("Content-Type:") == std::string::npos) extra += "Content-Type: application/json\r\n";
    return split(raw_exchange(server->port(),
                              "POST " + path + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: application/json\r\n" +
                                  "x-mirl-assistance: " + csrf + "\r\nContent-Length: " + std::to_string(body.size()) +
                                  "\r\nConnection: close\r\n" + extra + "\r\n" + body,
                              timeout));
  }

  // Asking for the connection is also what launches the program, so tests call this before they
  // post. A failed status is recorded but does not stop the test, and the token is then likely "".
  std::string connect_session() {
    Answer a = get("/assistance/connection");
    EXPECT_EQ(a.status, 200);
    return member(a.body, "csrf");
  }

  // Members are destroyed in reverse order, so the server stops before the folders it uses are
  // removed.
  TempDir resources, data;
  std::optional<ServerProcess> server;
  std::string log, host, origin;
};

TEST_F(AssistanceRoute, RelaysWithTheProgramsHeadersAndPassesItsAnswers) {
  start();
  Answer c = get("/assistance/connection");
  ASSERT_EQ(c.status, 200);
  EXPECT_NE(c.head.find("Content-Type: application/json"), std::string::npos);
  EXPECT_NE(c.head.find("Cache-Control: no-store"), std::string::npos);
  std::string csrf = member(c.body, "csrf");
  ASSERT_EQ(csrf.size(), 36u);
  Answer i = post("/assistance/infer", R"({"model":"m","instructions":"i","input":"x"})", csrf);
  EXPECT_EQ(i.status, 200);
  // The answer carries the posted JSON back as an escaped string, which shows that the body
  // reached the program unchanged.
  EXPECT_EQ(i.body, R"({"text":"{\"model\":\"m\",\"instructions\":\"i\",\"input\":\"x\"}"})");

  auto gets = logged(log, "/assistance/connection");
  auto posts = logged(log, "/assistance/infer");
  ASSERT_EQ(gets.size(), 1u);
  ASSERT_EQ(posts.size(), 1u);
  // The program logs its launch descriptor before any request, so it is the first line of the log.
  std::string descriptor = read_file(log).substr(0, read_file(log).find('\n'));
  std::string capability = member(gets[0], "x-mirl-native-capability");
  EXPECT_EQ(capability.size(), 64u);
  EXPECT_NE(descriptor.find(capability), std::string::npos) << "the capability of the launch descriptor";
  // The capability belongs to the launch and stays the same over requests, while the request id
  // must be new for each.
  EXPECT_EQ(member(gets[0], "x-mirl-native-capability"), member(posts[0], "x-mirl-native-capability"));
  EXPECT_NE(member(gets[0], "x-mirl-request-id"), member(posts[0], "x-mirl-request-id"));
  // In a UUID's text form, 8 digits, a dash, 4 digits and a dash come before index 14, the version
  // digit; 4 marks a random UUID.
  EXPECT_EQ(member(posts[0], "x-mirl-request-id")[14], '4');
  EXPECT_EQ(member(posts[0], "x-mirl-assistance"), csrf);
  EXPECT_EQ(member(posts[0], "host").substr(0, 10), "127.0.0.1:");
  EXPECT_EQ(member(posts[0], "origin"), "http://" + member(posts[0], "host"));
  EXPECT_NE(member(posts[0], "host"), host) << "the program is asked under its own address";
}

TEST_F(AssistanceRoute, RefusesWhatThePageCouldNotHaveSent) {
  start();
  std::string csrf = connect_session();
  // Requests are lambdas so that each is sent inside the loop, under its own trace. The token is
  // valid except in the case about the token, so a refusal comes from the one thing named; the
  // large body is a single byte over the limit.
  struct Case {
    const char* what;
    std::function<Answer()> request;
    int status;
  } cases[] = {
      {"another host name", [&] { return split(raw_exchange(server->port(), "GET /assistance/connection HTTP/1.1\r\nHost: evil.example:" + std::to_string(server->port()) + "\r\nConnection: close\r\n\r\n")); }, 421},
      {"a foreign origin", [&] { return post("/assistance/infer", "{}", csrf, "Origin: http://evil.example\r\n"); }, 403},
      {"no origin", [&] { return post("/assistance/infer", "{}", csrf, "Origin:\r\n"); }, 403},
      {"no session token", [&] { return post("/assistance/infer", "{}", ""); }, 403},
      {"another content type", [&] { return post("/assistance/infer", "{}", csrf, "Content-Type: text/plain\r\n"); }, 415},
      {"an unknown action", [&] { return get("/assistance/debug"); }, 404},
      {"GET for an action that posts", [&] { return get("/assistance/infer"); }, 405},
      {"a body over 524288 bytes", [&] { return post("/assistance/infer", std::string(524289, ' '), csrf); }, 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.request().status, c.status);
  }
  EXPECT_TRUE(logged(log, "/assistance/infer").empty()) << "nothing refused reaches the program";
}

TEST_F(AssistanceRoute, LaunchesOnAConnectionOnlyAndWaitsASecondAfterAFailure) {
  // With this ready line a connection ends in 503, yet the program still logs its descriptor, so
  // the log counts attempts to launch and not successes.
  start(R"({"version":2,"port":PORT})");
  EXPECT_EQ(post("/assistance/infer", "{}", "t").status, 503) << "nothing launches before a connection";
  EXPECT_EQ(descriptors(log), 0u);
  EXPECT_EQ(get("/assistance/connection").status, 503);
  EXPECT_EQ(get("/assistance/connection").status, 503);
  EXPECT_EQ(descriptors(log), 1u) << "no second launch within a second of the failure";
  // Just past the second that has to go by after a failure, so the next connection launches again.
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(get("/assistance/connection").status, 503);
  EXPECT_EQ(descriptors(log), 2u);
}

TEST_F(AssistanceRoute, AProgramThatDiesMidRequestIsRelaunchedLater) {
  start();
  std::string csrf = connect_session();
  Answer died = post("/assistance/infer", R"({"do":"die"})", csrf);
  // The page gets an error status and an empty body, with nothing of a half-made answer.
  EXPECT_GE(died.status, 500);
  EXPECT_EQ(died.body, "");
  std::this_thread::sleep_for(1100ms);
  EXPECT_EQ(get("/assistance/connection").status, 200);
  EXPECT_EQ(descriptors(log), 2u);
}

TEST_F(AssistanceRoute, APageThatGoesAwayCancelsItsRequestAtTheProgram) {
  start();
  std::string csrf = connect_session();
  // The page gives up on a model call that never ends.
  post("/assistance/infer", R"({"do":"hang"})", csrf, "", 300ms);
  // at(0) throws and fails the test if the program had not logged the request before the page gave
  // up. The id is what ties the later cancel to this request.
  std::string id = member(logged(log, "/assistance/infer").at(0), "x-mirl-request-id");
  bool cancelled = false;
  // The cancel arrives after the page has gone, so the log is polled, for up to 5 s (50 times 100
  // ms).
  for (int i = 0; i < 50 && !cancelled; ++i) {
    auto lines = logged(log, "/native/cancel");
    cancelled = !lines.empty() && lines[0].find(id) != std::string::npos;
    if (!cancelled) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(cancelled);
}

TEST_F(AssistanceRoute, ANinthRequestInFlightIsRefused) {
  start();
  std::string csrf = connect_session();
  std::vector<std::thread> hanging;
  for (int i = 0; i < 8; ++i) hanging.emplace_back([&] { post("/assistance/infer", R"({"do":"hang"})", csrf, "", 3s); });
  // Waits at most 2.5 s (50 times 50 ms) for all eight to reach the program. That is less than
  // their 3 s timeout, so they are still in flight when the ninth request is sent.
  for (int i = 0; i < 50 && logged(log, "/assistance/infer").size() < 8; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(logged(log, "/assistance/infer").size(), 8u);
  EXPECT_EQ(get("/assistance/connection").status, 503);
  // The threads use csrf and the fixture by reference, and destroying an unjoined thread would end
  // the test program.
  for (auto& t : hanging) t.join();
}

TEST(AssistanceOff, WithoutTheSettingTheRouteSaysNoAssistanceIsOffered) {
  ServerProcess server({});
  auto ask = [&](const std::string& line) {
    return split(raw_exchange(server.port(), line + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  };
  Answer connection = ask("GET /assistance/connection");
  EXPECT_EQ(connection.status, 200);
  EXPECT_EQ(connection.body, R"({"available":false})");
  // The answers differ from those of a server with the setting: there GET for this action gives
  // 405, here 404.
  EXPECT_EQ(ask("POST /assistance/infer").status, 405);
  EXPECT_EQ(ask("GET /assistance/infer").status, 404);
}

}  // namespace
}  // namespace mirl::server
