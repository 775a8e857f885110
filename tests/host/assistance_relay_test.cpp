// The host's assistance state against a stand-in program run by the real
// runtime: launch and ready line, the relay and its guards, cancellation,
// a program that never answers and one that dies mid-request.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assistance.h"
#include "base/ids.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
namespace a = mirl::assistance;
using mirl::CommandResult;
using mirl::test::TempDir;
using mirl::test::read_file;
using mirl::test::write_file;

// The caller that start() uses by default. A caller with the same label but a page address outside
// the app, or with another label, is refused.
const mirl::Caller kMain{"main", "app://localhost/index.html", "app://localhost/index.html"};
constexpr const char* kAuthHost = "auth.example.test";

// The returned std::string is built from the C string before g_autofree releases it, so the result
// owns its own copy.
std::string new_id() {
  g_autofree char* id = g_uuid_string_random();
  return id;
}

// A resource folder holding the stand-in program, a data folder, and the
// assistance state over them, driven from this thread's main context.
class Relay {
 public:
  explicit Relay(std::string ready = R"({"version":1,"port":PORT})", a::Timings timings = fast()) {
    const fs::path program = tmp_.path() / "resources" / "assistance";
    fs::create_directories(program);
    // The script replaces itself with the real runtime through exec, so no shell stays between the
    // host and the program, and "$@" hands the host's arguments on unchanged.
    write_file(program / "bun", std::string("#!/bin/sh\nexec '") + MIRL_TEST_BUN + "' \"$@\"\n");
    ::chmod((program / "bun").c_str(), 0755);
    fs::copy_file(fs::path(MIRL_TEST_FIXTURES) / "fake-assistance.mjs", program / "native-assistance.mjs");
    log_ = (tmp_.path() / "log").string();
    // The environment belongs to the whole process and is inherited at launch. TRUE overwrites
    // what an earlier Relay left, and a test may set MIRL_FAKE_READY again to change what the next
    // launch prints.
    g_setenv("MIRL_FAKE_LOG", log_.c_str(), TRUE);
    g_setenv("MIRL_FAKE_READY", ready.c_str(), TRUE);
    // Both lambdas below hold `this`, so a Relay must stay at its address for as long as the state
    // may call them.
    a::Config config{{(tmp_.path() / "resources").string(), data()},
                     kAuthHost,
                     [this](const std::string& url) {
                       // The address is recorded instead of being shown in a browser, and the host
                       // is told that opening it worked.
                       opened.push_back(url);
                       return true;
                     },
                     timings,
                     [this] { return now; }};
    state_ = std::make_shared<a::Assistance>(std::move(config));
  }

  // Shortens the waits for the ready line and for retirement and leaves the other timings at their
  // defaults. Tests that need a timeout to pass start from this and lower one value more.
  static a::Timings fast() {
    a::Timings t;
    t.ready_ms = 5000;
    t.retire_ms = 500;
    return t;
  }

  std::string data() const { return (tmp_.path() / "data").string(); }

  /// Starts a call; its result appears in the returned slot.
  std::shared_ptr<std::optional<CommandResult>> start(const char* command, json args, const mirl::Caller& caller = kMain) {
    // The slot is shared with the reply, so an answer that comes after the test has stopped
    // waiting still has somewhere to go.
    auto slot = std::make_shared<std::optional<CommandResult>>();
    auto reply = [slot](CommandResult r) { *slot = std::move(r); };
    // A command name other than "request" or "cancel" ends up in open_authorization, so a misspelt
    // one is not reported here.
    if (std::string(command) == "request") state_->request(caller, args, reply);
    else if (std::string(command) == "cancel") state_->cancel(caller, args, reply);
    else state_->open_authorization(caller, args, reply);
    return slot;
  }

  /// Runs the main context until `slot` is filled (or a generous bound passes).
  static CommandResult wait(const std::shared_ptr<std::optional<CommandResult>>& slot) {
    // The result of the wait is not looked at: an empty slot after the bound becomes an error text
    // below, which fails the caller's comparison instead of throwing.
    until([&] { return slot->has_value(); });
    return slot->value_or(CommandResult::error("test: no answer"));
  }

  // The bound is turned from milliseconds to microseconds, so 30000 gives 30000000. The condition
  // is tested before the first iteration, so a finished call returns at once. Running out of time
  // is not reported, so callers check the state they waited for.
  static void until(const std::function<bool()>& done, int bound_ms = 30000) {
    const gint64 end = g_get_monotonic_time() + bound_ms * 1000LL;
    // A periodic source so the blocking iteration looks at the bound even
    // when nothing else happens.
    guint tick = g_timeout_add(50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    while (!done() && g_get_monotonic_time() < end) g_main_context_iteration(nullptr, TRUE);
    // Without this each wait would leave one more timer running in the main context for the rest
    // of the process.
    g_source_remove(tick);
  }

  CommandResult call(const char* command, json args) { return wait(start(command, std::move(args))); }

  std::string life() const { return std::string(state_->life()); }

  // Sends an action as the page would and waits for its answer. A "connection" goes without token
  // and body; other actions get the current `front` and, unless given, the body "{}".
  CommandResult request(const std::string& action, std::optional<std::string> body = std::nullopt, json extra = {},
                        std::string id = new_id()) {
    json args = {{"requestId", id}, {"action", action}};
    if (action != "connection") {
      args["csrf"] = front;
      args["body"] = body.value_or("{}");
    }
    // Written last, so `extra` can replace a default as well as add an argument. Its null default
    // has no items and changes nothing.
    for (auto& [k, v] : extra.items()) args[k] = v;
    return call("request", args);
  }

  /// "connection", keeping the page's token from its answer.
  json connect_session(bool recover = false) {
    // A refusal comes back as an "error" object and leaves `front` as it was; asserting on
    // "status" then shows the refusal text.
    auto r = request("connection", std::nullopt, recover ? json{{"recover", true}} : json::object());
    if (!r.ok) return json{{"error", r.text}};
    auto record = json::parse(r.text);
    // The record holds the program's answer as text, so it takes a second parse to reach the
    // token.
    auto body = json::parse(record["body"].get<std::string>());
    front = body["csrf"];
    return record;
  }

  /// What the stand-in logged: its descriptors and the requests it saw.
  std::vector<json> log() const {
    // The stand-in may be writing a line as we read: only whole lines count.
    std::ifstream in(log_, std::ios::binary);
    // A log that does not exist yet reads as empty text, so launches() is 0 before the first
    // launch.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<json> out;
    // Each turn takes the text up to the next line feed and the loop ends when none is left. For
    // "A\nB" only A is parsed, and B waits for a later read.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      out.push_back(json::parse(text.substr(start, end - start)));
    return out;
  }
  std::vector<json> seen(const std::string& path) const {
    std::vector<json> out;
    for (auto& e : log())
      if (e.value("path", "") == path) out.push_back(e);
    return out;
  }
  int launches() const {
    int n = 0;
    for (auto& e : log()) n += e.contains("descriptor");
    return n;
  }

  std::string front = std::string(64, 'a');  // well formed, but not yet given by the host
  std::vector<std::string> opened;
  // The host's clock, in milliseconds. It moves only when a test adds to it, so the recovery delay
  // can be tested to the millisecond without sleeping.
  std::int64_t now = 1000000;

 private:
  TempDir tmp_;
  std::string log_;
  // Declared last and so released first, while the log path, the folder and the public members its
  // callbacks use still exist.
  std::shared_ptr<a::Assistance> state_;
};

// Gives a refusal the shape of an object too, so a failed status check prints the error text
// instead of ending in a parse exception.
json record_of(const CommandResult& r) { return r.ok ? json::parse(r.text) : json{{"error", r.text}}; }

TEST(AssistanceRelay, FirstConnectionLaunchesTheProgramWithItsDescriptor) {
  Relay relay;
  // Nothing is launched for another action first.
  EXPECT_EQ(relay.request("infer").text, a::code::kUnavailable);
  EXPECT_EQ(relay.request("disconnect").text, a::code::kUnavailable);
  EXPECT_EQ(relay.launches(), 0);

  // Two "connection" calls during one launch share it.
  auto first = relay.start("request", {{"requestId", new_id()}, {"action", "connection"}});
  // The main context does not run between the two starts, so this call arrives while the launch
  // begun by the first is still pending.
  auto second = relay.start("request", {{"requestId", new_id()}, {"action", "connection"}});
  auto r1 = record_of(Relay::wait(first));
  auto r2 = record_of(Relay::wait(second));
  EXPECT_EQ(relay.launches(), 1);
  ASSERT_EQ(r1["status"], 200) << r1.dump();
  EXPECT_EQ(r1["contentType"], "application/json");
  // Status, content type and body are the whole record; a further field reaching the page would
  // fail here.
  EXPECT_EQ(r1.size(), 3u);
  auto body = json::parse(r1["body"].get<std::string>());
  EXPECT_TRUE(a::is_host_secret(body["csrf"].get<std::string>())) << "the page gets the host's own token";
  EXPECT_NE(body["csrf"], json::parse(r2["body"].get<std::string>())["csrf"]) << "a new one per answer";
  EXPECT_EQ(body["account"], "Compte");

  auto log = relay.log();
  auto descriptor = json::parse(log.front()["descriptor"].get<std::string>());
  // Compared as raw text because parsing loses the order of the fields. rfind with position 0 only
  // matches at the start.
  EXPECT_EQ(log.front()["descriptor"].get<std::string>().rfind("{\"version\":1,\"capability\":", 0), 0u);
  const std::string capability = descriptor["capability"];
  EXPECT_TRUE(a::is_host_secret(capability));
  EXPECT_EQ(descriptor["storageDirectory"], relay.data() + "/assistance");
  // The file ends in a line feed that the descriptor's value does not carry.
  EXPECT_EQ(descriptor["hostId"].get<std::string>() + "\n", read_file(relay.data() + "/assistance/host-id"));
  auto get = relay.seen("/assistance/connection").front();
  EXPECT_EQ(get["method"], "GET");
  EXPECT_EQ(get["headers"]["x-mirl-native-capability"], capability);
  EXPECT_EQ(get["headers"]["accept"], "application/json");
  EXPECT_TRUE(mirl::is_lower_uuid_v4(get["headers"]["x-mirl-request-id"].get<std::string>()));
  // A GET goes out without an origin, while the POSTs in the next test must carry one.
  EXPECT_FALSE(get["headers"].contains("origin"));
}

TEST(AssistanceRelay, PostsCarryTheProgramsTokenOnlyWhenThePageShowsItsOwn) {
  Relay relay;
  relay.connect_session();
  auto infer = record_of(relay.request("infer", R"({"model":"m","instructions":"i","input":"é"})"));
  ASSERT_EQ(infer["status"], 200) << infer.dump();
  EXPECT_EQ(infer["body"], R"({"text":"{\"model\":\"m\",\"instructions\":\"i\",\"input\":\"é\"}"})");
  auto post = relay.seen("/assistance/infer").front();
  EXPECT_EQ(post["headers"]["origin"], post["headers"]["host"].get<std::string>().insert(0, "http://"));
  EXPECT_EQ(post["headers"]["content-type"], "application/json");
  EXPECT_TRUE(mirl::is_lower_uuid_v4(post["headers"]["x-mirl-assistance"].get<std::string>()));

  // The program's own token, another one, or none: refused before anything is sent.
  const std::string theirs = post["headers"]["x-mirl-assistance"];
  const std::string page_token = relay.front;
  // The first is a UUID and so not even shaped like a page token; the second is well formed but
  // was never handed out. Both get the same answer.
  for (const std::string& csrf : {theirs, std::string(64, 'a')}) {
    relay.front = csrf;
    EXPECT_EQ(relay.request("infer").text, a::code::kUnavailable);
  }
  relay.front = page_token;
  // Still the one request from above: the refused ones did not reach the program.
  EXPECT_EQ(relay.seen("/assistance/infer").size(), 1u);
}

TEST(AssistanceRelay, AnswersAreCheckedByStatusTypeAndSize) {
  Relay relay;
  relay.connect_session();
  auto order = [](json o) { return o.dump(); };
  auto refused = record_of(relay.request("infer", order({{"do", "status"}, {"status", 503}})));
  // A status other than 200 is passed on, but with a null content type and an empty body.
  EXPECT_EQ(refused, (json{{"status", 503}, {"contentType", nullptr}, {"body", ""}}));
  EXPECT_EQ(relay.request("infer", order({{"do", "type"}, {"type", "text/plain"}})).text, a::code::kInvalid);
  // Parameters after the media type are accepted and then dropped, so the page sees the bare type.
  EXPECT_EQ(record_of(relay.request("infer", order({{"do", "type"}, {"type", "application/json;charset=utf-8"}})))["contentType"],
            "application/json");
  // The limit is 8 * 1024 * 1024 = 8388608 bytes and is inclusive; one byte more is refused as
  // invalid below.
  auto at_limit = record_of(relay.request("infer", order({{"do", "bytes"}, {"size", 8388608}})));
  EXPECT_EQ(at_limit["body"].get<std::string>().size(), 8388608u);
  EXPECT_EQ(relay.request("infer", order({{"do", "bytes"}, {"size", 8388609}})).text, a::code::kInvalid);
}

TEST(AssistanceRelay, ConnectKeepsTheFullAddressAndOpensItOnce) {
  Relay relay;
  relay.connect_session();
  const std::string id = new_id();
  auto connect = record_of(relay.request("connect", "{}", {}, id));
  // The page gets the address without its query. The host keeps the full one under this request's
  // id, and "open" takes only that id.
  EXPECT_EQ(connect["body"], R"({"url":"https://auth.example.test/api/accounts/authorize"})");
  EXPECT_EQ(relay.call("open", {{"requestId", new_id()}}).text, a::code::kUnavailable) << "another request's";
  EXPECT_TRUE(relay.call("open", {{"requestId", id}}).ok);
  ASSERT_EQ(relay.opened.size(), 1u);
  EXPECT_EQ(relay.opened[0], "https://auth.example.test/api/accounts/authorize?client_id=c&state=s");
  EXPECT_EQ(relay.call("open", {{"requestId", id}}).text, a::code::kUnavailable) << "only once";
  // A malformed id is invalid, whereas a well-formed one with no address waiting, as above, is
  // unavailable.
  EXPECT_EQ(relay.call("open", {{"requestId", "nope"}}).text, a::code::kInvalid);

  // In turn: no query, an explicit port even though it is the default one, and a host other than
  // kAuthHost.
  for (const char* url : {"https://auth.example.test/api/accounts/authorize", "https://auth.example.test:443/api/accounts/authorize?a",
                          "https://other.example.test/api/accounts/authorize?a"}) {
    EXPECT_EQ(relay.request("connect", json{{"url", url}}.dump()).text, a::code::kInvalid) << url;
  }
}

TEST(AssistanceRelay, DisconnectEndsTheSession) {
  Relay relay;
  relay.connect_session();
  EXPECT_EQ(record_of(relay.request("disconnect"))["status"], 200);
  // `front` still holds the token from before the disconnect; only the connect_session() below
  // replaces it.
  EXPECT_EQ(relay.request("infer").text, a::code::kUnavailable) << "the old token died with the session";
  relay.connect_session();
  EXPECT_EQ(record_of(relay.request("select", R"({"profileId":"p"})"))["status"], 200);
}

TEST(AssistanceRelay, RequestIdsCancellationsAndTheInFlightBound) {
  Relay relay;
  relay.connect_session();
  const std::string hang = R"({"do":"hang"})";

  // Cancelled before it arrives: refused at once, and only once.
  const std::string early = new_id();
  // Cancelling an id the host has not seen succeeds and is remembered. The next request with that
  // id uses the memory up, so the one after it goes through.
  EXPECT_TRUE(relay.call("cancel", {{"requestId", early}}).ok);
  EXPECT_EQ(relay.request("connection", std::nullopt, {}, early).text, a::code::kUnavailable);
  EXPECT_TRUE(relay.request("connection", std::nullopt, {}, early).ok);
  relay.connect_session();  // each answer gives the page a new token

  // Eight in flight; a ninth, or an id already in flight, is refused.
  std::vector<std::string> ids;
  std::vector<std::shared_ptr<std::optional<CommandResult>>> calls;
  for (int i = 0; i < 8; ++i) {
    ids.push_back(new_id());
    // Built by hand and only started, because request() would wait for an answer that a hanging
    // call never gives.
    calls.push_back(relay.start("request", {{"requestId", ids.back()}, {"action", "infer"}, {"csrf", relay.front}, {"body", hang}}));
  }
  // Waits until the program itself holds all eight, so the cancellation further down concerns work
  // that has really begun there.
  Relay::until([&] { return relay.seen("/assistance/infer").size() == 8; });
  // The streamed text is evaluated only when the assertion fails, and then the slot has a value to
  // read.
  for (auto& c : calls) ASSERT_FALSE(c->has_value()) << c->value().text;
  EXPECT_EQ(relay.request("connection").text, a::code::kUnavailable) << "a ninth";
  EXPECT_EQ(relay.request("infer", hang, {}, ids[0]).text, a::code::kUnavailable) << "an id reused";

  // Cancelling one ends it and tells the program, which stops its work.
  EXPECT_TRUE(relay.call("cancel", {{"requestId", ids[3]}}).ok);
  EXPECT_EQ(Relay::wait(calls[3]).text, a::code::kUnavailable);
  auto cancels = relay.seen("/native/cancel");
  ASSERT_EQ(cancels.size(), 1u);
  EXPECT_EQ(cancels[0]["body"], "{\"requestId\":\"" + ids[3] + "\"}");
  EXPECT_EQ(cancels[0]["headers"]["content-type"], "application/json");
  // The cancelled id travels in the body, and the message carries no request id of its own.
  EXPECT_FALSE(cancels[0]["headers"].contains("x-mirl-request-id"));
  // Seven are left hanging, so this one is the eighth and fits the bound.
  EXPECT_TRUE(relay.request("connection").ok) << "room again for one more";
  for (std::size_t i = 0; i < ids.size(); ++i)
    if (i != 3) relay.call("cancel", {{"requestId", ids[i]}});
  for (auto& c : calls) EXPECT_EQ(Relay::wait(c).text, a::code::kUnavailable);
}

TEST(AssistanceRelay, OnlyTheMainPageMayCallAndArgumentsAreChecked) {
  Relay relay;
  // The right label, but the page address lies outside the app.
  const mirl::Caller other{"main", "https://example.test/", "app://localhost/"};
  // Goes through start() because call() and request() cannot take another caller.
  auto r = Relay::wait(relay.start("request", {{"requestId", new_id()}, {"action", "connection"}}, other));
  EXPECT_EQ(r.text, a::code::kUnavailable);
  EXPECT_EQ(Relay::wait(relay.start("cancel", {{"requestId", new_id()}}, {"secondary", "app://localhost/"})).text,
            a::code::kUnavailable);
  // "connection" takes no token, so a surplus argument makes the whole call invalid.
  EXPECT_EQ(relay.request("connection", std::nullopt, {{"csrf", "x"}}).text, a::code::kInvalid);
  // A UUID in upper case is refused: ids must be lower case.
  EXPECT_EQ(relay.call("cancel", {{"requestId", "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"}}).text, a::code::kInvalid);
  EXPECT_EQ(relay.launches(), 0);
}

TEST(AssistanceRelay, AProgramThatNeverAnswersTimesOut) {
  a::Timings t = Relay::fast();
  // Far below the 30 seconds that wait() allows, so the answer comes from the host's own timeout
  // and not from the test's.
  t.http.request_ms = 300;
  Relay relay(R"({"version":1,"port":PORT})", t);
  relay.connect_session();
  EXPECT_EQ(relay.request("infer", R"({"do":"hang"})").text, a::code::kUnavailable);
  EXPECT_TRUE(relay.request("connection").ok) << "the program itself is still in use";
}

TEST(AssistanceRelay, NoReadyLineFailsTheLaunchAndRecoveryWaitsASecond) {
  a::Timings t = Relay::fast();
  t.ready_ms = 400;
  Relay relay("silent", t);
  EXPECT_EQ(relay.request("connection").text, a::code::kUnavailable);
  EXPECT_EQ(relay.launches(), 1);
  EXPECT_EQ(relay.request("connection").text, a::code::kUnavailable) << "no recovery asked";
  // The clock stands at 1000999, which is 999 ms after the failure; the single millisecond added
  // later makes it 1000, the first moment recovery is allowed.
  relay.now += 999;
  EXPECT_EQ(relay.request("connection", std::nullopt, {{"recover", true}}).text, a::code::kUnavailable) << "too soon";
  EXPECT_EQ(relay.launches(), 1);
  relay.now += 1;
  // Read by the next process launched. The fields are swapped on purpose: their order in the ready
  // line does not matter.
  g_setenv("MIRL_FAKE_READY", R"({"port":PORT,"version":1})", TRUE);
  auto recovered = relay.connect_session(true);
  EXPECT_EQ(recovered["status"], 200) << recovered.dump();
  EXPECT_EQ(relay.launches(), 2);
}

TEST(AssistanceRelay, ALaunchNobodyWaitsForStopsWithoutFailing) {
  Relay relay("silent");
  const std::string id = new_id();
  auto waiting = relay.start("request", {{"requestId", id}, {"action", "connection"}});
  Relay::until([&] { return relay.launches() == 1; });
  EXPECT_TRUE(relay.call("cancel", {{"requestId", id}}).ok);
  EXPECT_EQ(Relay::wait(waiting).text, a::code::kUnavailable) << "a cancelled wait ends at once";
  Relay::until([&] { return relay.life() != "launching"; });
  // A failed launch would end in "failed" and then need "recover".
  EXPECT_EQ(relay.life(), "idle");
  // The next "connection" needs no recovery: nothing failed.
  g_setenv("MIRL_FAKE_READY", R"({"version":1,"port":PORT})", TRUE);
  EXPECT_EQ(relay.connect_session()["status"], 200);
  EXPECT_EQ(relay.launches(), 2);
}

TEST(AssistanceRelay, MalformedReadyLinesFailTheLaunch) {
  // With a five-digit port in place of "PORT", 1025 bytes before the line feed.
  const std::string too_long = R"({"version":1,"port":PORT})" + std::string(1024 - 25, ' ');
  // After the overlong line come a wrong version, port 0, an unknown field and text after the
  // object. Each gets a Relay of its own, since a failed launch would block the next case.
  for (const std::string& ready : {too_long, std::string(R"({"version":2,"port":PORT})"),
                                   std::string(R"({"version":1,"port":0})"), std::string(R"({"version":1,"port":PORT,"x":1})"),
                                   std::string(R"({"version":1,"port":PORT} more)")}) {
    Relay relay(ready);
    EXPECT_EQ(relay.request("connection").text, a::code::kUnavailable) << ready.size() << " " << ready.substr(0, 40);
  }
  // And 1024 bytes are within bounds.
  Relay fits(R"({"version":1,"port":PORT})" + std::string(1024 - 26, ' '));
  // The object has 26 bytes with a five-digit port, and 998 spaces make 1024. Spaces after the
  // object are accepted, so the line above fails by its length alone.
  EXPECT_EQ(record_of(fits.request("connection"))["status"], 200);
}

TEST(AssistanceRelay, AProgramThatDiesMidRequestIsRetired) {
  Relay relay;
  relay.connect_session();
  EXPECT_EQ(relay.request("infer", R"({"do":"die"})").text, a::code::kUnavailable);
  // The request may be answered before the state has noticed the exit, so the test waits for the
  // state itself.
  Relay::until([&] { return relay.life() == "failed"; });
  EXPECT_EQ(relay.request("connection").text, a::code::kUnavailable) << "gone, and no recovery asked";
  relay.now += 1000;
  EXPECT_EQ(relay.connect_session(true)["status"], 200);
  EXPECT_EQ(relay.launches(), 2);
  // The same host id for both, a capability of its own for each.
  std::vector<json> descriptors;
  for (auto& e : relay.log())
    if (e.contains("descriptor")) descriptors.push_back(json::parse(e["descriptor"].get<std::string>()));
  ASSERT_EQ(descriptors.size(), 2u);
  // The host id is kept in the data folder and so survives the program, while the capability is
  // made anew for each launch.
  EXPECT_EQ(descriptors[0]["hostId"], descriptors[1]["hostId"]);
  EXPECT_NE(descriptors[0]["capability"], descriptors[1]["capability"]);
  EXPECT_EQ(relay.seen("/assistance/connection").back()["headers"]["x-mirl-native-capability"], descriptors[1]["capability"]);
}

}  // namespace
