/*
 * Checks the helpers behind the Devin agent with tables of cases, then runs the Devin and image
 * commands through the real router against a loopback HTTP peer. A test first sets the environment
 * and the fixture's fields, which decide how the peer answers, and then makes the call. The peer's
 * handler records the request on a server thread, so the record is read back under a mutex.
 * Outcomes are judged from the command's reply, the recorded request, the stored run rows and the
 * audit log. Settings are changed between calls of one test, which works because the commands read
 * the environment at each call.
 */
#include "lib/agents/devin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>
#include <variant>

#include "base/text.h"
#include "commands/router.h"
#include "lib/agents/image.h"
#include "lib/audit.h"
#include "lib/vault.h"
#include "support/env_overrides.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using vesk::testing::EnvOverrides;
using vesk::testing::LoopbackServer;
using vesk::testing::TempHome;

TEST(DevinUrl, JoinsWithExactlyOneSlash) {
  struct Case {
    const char* base;
    const char* path;
    const char* url;
  };
  for (const Case& c :
       {Case{"b///", "///p", "b/p"}, Case{"http://h/v1", "agents/run", "http://h/v1/agents/run"},
        Case{"http://h/v1/", "", "http://h/v1/"}, Case{"", "/p", "/p"}, Case{"", "", "/"},
        Case{"http://h/a//b/", "/c//d", "http://h/a//b/c//d"}})
    EXPECT_EQ(join_service_url(c.base, c.path), c.url) << c.base << " + " << c.path;
}

// The request is first raised to 10000 ms and then clamped to the configured range. So 3000 with a
// minimum of 2000 gives 10000, but 0 with a maximum of 5000 gives 5000: the maximum can go below
// ten seconds. Without settings the upper bound is 180000.
TEST(DevinTimeLimit, RaisedToTenSecondsBeforeTheClamp) {
  struct Case {
    const char* min;  // nullptr: unset
    const char* max;
    std::uint64_t requested;
    std::uint64_t limit;
  };
  EnvOverrides env;
  for (const Case& c :
       {Case{nullptr, nullptr, 0, 10000}, Case{nullptr, nullptr, 5000000, 180000},
        Case{"2000", nullptr, 3000, 10000}, Case{"2000", "5000", 0, 5000},
        Case{"20000", nullptr, 3000, 20000}, Case{nullptr, nullptr, 90000, 90000}}) {
    // Both variables are set or cleared for every case, so no case inherits a bound from the one
    // before.
    c.min ? env.set("VESK_AGENT_TIMEOUT_MIN_MS", c.min) : env.unset("VESK_AGENT_TIMEOUT_MIN_MS");
    c.max ? env.set("VESK_AGENT_TIMEOUT_MAX_MS", c.max) : env.unset("VESK_AGENT_TIMEOUT_MAX_MS");
    EXPECT_EQ(devin_time_limit_ms(c.requested), c.limit) << c.requested;
  }
}

// The first key present decides for its level, even when its value is unusable: null under output
// hides a good text beside it. A blank output at the top lets the search go on to data, and
// message is tried as a string or through its content. Text that is found comes back trimmed.
TEST(DevinReply, ExtractDevinOutput) {
  struct Case {
    const char* label;
    const char* reply;
    // Empty means that the reply holds no usable text.
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"padded word", R"({"output":"  done \n"})", "done"},
      {"null output stops the top level", R"({"output":null,"text":"later"})", std::nullopt},
      {"number stops it too", R"({"text":7,"result":"r"})", std::nullopt},
      {"blank output", R"({"output":"  ","data":{"result":"from data"}})", "from data"},
      {"response key", R"({"response":"r"})", "r"},
      {"data result", R"({"data":{"result":" deep "}})", "deep"},
      {"data first present wins", R"({"data":{"output":null,"text":"t"}})", std::nullopt},
      {"data not an object", R"({"data":"text","message":"m"})", "m"},
      {"message text", R"({"message":" hi "})", "hi"},
      {"message content", R"({"message":{"content":"c"}})", "c"},
      {"message content blank", R"({"message":{"content":" "}})", std::nullopt},
      {"array", R"(["output","x"])", std::nullopt},
      {"bare string", R"("just text")", std::nullopt},
      {"empty object", "{}", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(extract_devin_output(Json::parse(c.reply)), c.text) << c.label;
}

// One loopback peer stands in for the Devin service, the image service and the LLM server;
// it records what each request carried and answers as the test says.
class RemoteServiceTest : public ::testing::Test {
 protected:
  struct Seen {
    std::string method, path, authorization, content_type, body;
  };

  // The pattern takes a POST to any path, so a wrongly joined URL is recorded and shows up in the
  // path checks instead of ending as a 404.
  void SetUp() override {
    peer.server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The lock is held only for the recording. Keeping it through the delay or the stalled
        // body would block requests() and last() in the test thread.
        std::lock_guard<std::mutex> hold(mutex);
        seen.push_back({req.method, req.path, req.get_header_value("Authorization"),
                        req.get_header_value("Content-Type"), req.body});
      }
      // The wait comes before any of the reply is sent, so the client does not even get a status
      // line in that time.
      if (delay.count()) std::this_thread::sleep_for(delay);
      res.status = status;
      if (huge_body) {
        // No length is announced, so the client can find the body too long only while reading it.
        // 65 blocks of 1 MiB make 68157440 bytes, just over the limit of 67108864.
        res.set_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
          std::string block(1 << 20, 'x');
          // The loop also ends once the client has hung up, which it may do as soon as its limit
          // is passed.
          for (int i = 0; i < 65 && sink.is_writable(); ++i) sink.write(block.data(), block.size());
          sink.done();
          return true;
        });
      } else if (stall_body) {
        res.set_chunked_content_provider(
            "application/json", [this](std::size_t, httplib::DataSink& sink) {
              // One byte goes out at once, so the client has the status and the start of a body
              // before the stall begins.
              sink.write("{", 1);
              // Held past the limit, or until the test has its
              // answer, whichever comes first.
              const auto end = std::chrono::steady_clock::now() + stall_body_for;
              while (!stall_released && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(10ms);
              sink.done();
              return true;
            });
      } else {
        res.set_content(reply, content_type);
      }
    });
    peer.start();
    // Values from the developer's own shell would shift the limits and paths that the tests
    // expect.
    for (const char* name : {"DEVIN_API_PATH", "VESK_AGENT_TIMEOUT_MIN_MS",
                             "VESK_AGENT_TIMEOUT_MAX_MS", "VESK_AGENT_MAX_INPUT_BYTES",
                             "VESK_AGENT_MAX_OUTPUT_BYTES", "VESK_AGENT_MAX_CONCURRENT_RUNS"})
      env.unset(name);
    // The Devin default is the real service: every test points all three at the peer.
    env.set("DEVIN_API_BASE_URL", peer.url() + "/v1");
    env.set("NANO_BANANA_BASE_URL", peer.url() + "/nb");
    env.set("OLLAMA_BASE_URL", peer.url());
    env.set("DEVIN_API_KEY", "key-1");
    env.set("NANO_BANANA_API_KEY", "nb-key");
    // A proxy configured on the machine must not catch the loopback requests; both spellings are
    // set because clients differ in which one they read.
    env.set("no_proxy", "127.0.0.1,localhost");
    env.set("NO_PROXY", "127.0.0.1,localhost");
    **state->locked.lock() = false;
  }

  // Runs one command and strips the outer layer of the router's answer, which is empty when no
  // command has that name. What is returned holds either the JSON text of the value or the error.
  CommandReply call(std::string_view name, const Json& args) {
    auto reply = command_router(*state, events, name, args);
    // An ASSERT cannot be used here, because it returns without a value and this function has one
    // to return.
    EXPECT_TRUE(reply.has_value()) << name;
    // Every way out of a run gives its slot back.
    EXPECT_EQ(**state->active_agent_runs.lock(), 0u) << name;
    return *reply;
  }
  // Leaves one entry in the audit log, which the tests have to allow for when they count events. A
  // failed ASSERT here ends only this helper, not the test that called it.
  void enable_devin() {
    ASSERT_TRUE(call("upsert_agent", {{"agent",
                                       {{"id", "devin"},
                                        {"name", "Devin"},
                                        {"enabled", true},
                                        {"model", "devin-api"},
                                        {"mode", "task"},
                                        {"permissions",
                                         {{"readChat", true},
                                          {"writeMessages", true},
                                          {"filesystem", false},
                                          {"internet", true}}}}}}));
  }
  // The default of 120000 ms lies within the usual range, so tests that need a short limit lower
  // the maximum through the environment.
  CommandReply devin(const std::string& agent, const std::string& input,
                     std::uint64_t timeout_ms = 120000) {
    return call("run_devin_agent", {{"agent", agent}, {"input", input}, {"timeoutMs", timeout_ms}});
  }
  // The newest run comes first, so rows()[0] is the run just made.
  Json rows() { return Json::parse(*call("list_agent_runs", {{"limit", 200}})); }
  std::vector<std::string> audit_events() {
    std::vector<std::string> out;
    std::istringstream in(vesk::testing::read_text(state->audit_log_path));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(Json::parse(line)["event"]);
    return out;
  }
  std::size_t requests() {
    std::lock_guard<std::mutex> hold(mutex);
    return seen.size();
  }
  // Returns a copy, so the caller needs no lock afterwards. At least one request must have been
  // recorded, since back() on an empty vector is undefined.
  Seen last() {
    std::lock_guard<std::mutex> hold(mutex);
    return seen.back();
  }

  LoopbackServer peer;
  std::mutex mutex;
  std::vector<Seen> seen;
  int status = 200;
  std::string reply = R"({"output":"done"})";
  std::string content_type = "application/json";
  std::chrono::milliseconds delay{0};
  bool huge_body = false;
  bool stall_body = false;
  std::chrono::milliseconds stall_body_for{0};
  // Atomic because the test sets it after its call has returned, while the handler may still be
  // polling it on a server thread.
  std::atomic<bool> stall_released{false};
  EnvOverrides env;
  // Declared before state, which is built from it, and so destroyed after it.
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};
};

// The name "devinai" goes to the service and into the audit payload as typed, while the stored row
// carries the id "devin".
TEST_F(RemoteServiceTest, DevinRunSendsTheAgentAsTypedAndStoresItAsDevin) {
  enable_devin();
  env.set("DEVIN_API_KEY", " k ");
  env.set("DEVIN_API_BASE_URL", peer.url() + "/v1///");
  env.set("DEVIN_API_PATH", "///agents/run");
  reply = R"({"output":"  patched the bug  "})";
  auto r = devin("devinai", "fix it");
  ASSERT_TRUE(r) << r.error();
  auto result = Json::parse(*r);
  EXPECT_EQ(result["status"], "completed");
  EXPECT_EQ(result["stdout"], "patched the bug");
  EXPECT_EQ(result["stderr"], "");
  EXPECT_TRUE(result["metadata"].is_null());

  auto sent = last();
  EXPECT_EQ(sent.path, "/v1/agents/run");
  // The key goes out untrimmed; the peer's HTTP parser drops the blank at the line's end.
  EXPECT_EQ(sent.authorization, "Bearer  k");
  EXPECT_EQ(sent.content_type, "application/json");
  // Compared as text, so the order of the keys and the absence of spaces are fixed too.
  EXPECT_EQ(sent.body, R"({"agent":"devinai","input":"fix it"})");

  auto listed = rows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], result["runId"]);
  EXPECT_EQ(listed[0]["agentId"], "devin");
  EXPECT_TRUE(listed[0]["chatId"].is_null());
  EXPECT_EQ(listed[0]["input"], "fix it");
  EXPECT_EQ(listed[0]["output"], "patched the bug");
  EXPECT_EQ(listed[0]["status"], "completed");
  // Equal times are allowed, as a loopback run can start and end within one clock tick.
  EXPECT_LE(listed[0]["startedAt"].get<std::int64_t>(), listed[0]["endedAt"].get<std::int64_t>());

  auto log = vesk::testing::read_text(state->audit_log_path);
  // Takes the last line. The search starts at size - 2 to step over the closing newline: in
  // "a\nb\n" it finds index 1, and the text from index 2 is "b\n". With a single line rfind gives
  // npos, and npos + 1 wraps to 0, the start of the log.
  auto line = Json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
  EXPECT_EQ(line["event"], "run_devin_agent");
  // The log entry carries a hash of the payload, so the expected text is rebuilt here.
  // nlohmann::json writes its keys sorted, which puts agent before runId.
  nlohmann::json payload = {{"agent", "devinai"}, {"runId", result["runId"]}};
  EXPECT_EQ(line["payloadHash"], hash_text(payload.dump()));

  // A reply without a usable text still completes, with the fixed text.
  reply = R"({"output":null,"text":"ignored"})";
  r = devin("devin", "again");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(Json::parse(*r)["stdout"], "Devin response received but output field was empty.");
  EXPECT_EQ(rows()[0]["status"], "completed");
}

// A soft failure is a call that succeeds as a command but reports the status "failed": the message
// goes to stderr and into the stored row, and stdout stays empty.
TEST_F(RemoteServiceTest, DevinSoftFailuresGiveAFailedRowAndNoAuditEvent) {
  enable_devin();
  auto events_before = audit_events();
  struct Case {
    const char* label;
    std::optional<std::string> key;
    int status;
    std::string body;
    // Whether the peer should see a request at all; a missing or blank key is found before
    // anything is sent.
    bool request;
    std::string message;
  };
  const std::string missing =
      "DEVIN_API_KEY is missing. Set it in your environment to enable Devin.";
  const std::string prefix = "Devin API error: ";
  // Error bodies are passed on as they stand, blanks included. In the last case the 17 characters
  // of the prefix count towards the limit of 32768, which leaves room for 32751 of the body; the
  // truncation note is added on top.
  const Case cases[] = {
      {"key unset", std::nullopt, 200, "{}", false, missing},
      {"key of blanks", "  \t ", 200, "{}", false, missing},
      {"500 with a plain body", "k", 500, "  boom\nat line 2 ", true,
       "Devin API error:   boom\nat line 2 "},
      {"500 with an empty body", "k", 500, "", true, "Devin API error: "},
      {"404 with a JSON body", "k", 404, R"({"output":"no"})", true,
       R"(Devin API error: {"output":"no"})"},
      // A long error body is kept to the output limit, as every output is.
      {"500 with a long body", "k", 500, std::string(std::size_t{4} << 20, 'e'), true,
       prefix + std::string(32768 - prefix.size(), 'e') +
           "\n\n[output truncated by runtime safety limit]"},
  };
  // The cases share one store, so each must add exactly one row to those already there.
  std::size_t n = 0;
  for (const auto& c : cases) {
    c.key ? env.set("DEVIN_API_KEY", *c.key) : env.unset("DEVIN_API_KEY");
    status = c.status;
    reply = c.body;
    content_type = "text/plain";
    // The peer's record grows through the whole test, so each case looks only at the difference.
    auto before = requests();
    auto r = devin("devin", "task");
    ASSERT_TRUE(r) << c.label << ": " << r.error();
    auto result = Json::parse(*r);
    EXPECT_EQ(result["status"], "failed") << c.label;
    EXPECT_EQ(result["stdout"], "") << c.label;
    EXPECT_EQ(result["stderr"], c.message) << c.label;
    EXPECT_EQ(requests() - before, c.request ? 1u : 0u) << c.label;
    auto listed = rows();
    ASSERT_EQ(listed.size(), ++n) << c.label;
    EXPECT_EQ(listed[0]["id"], result["runId"]) << c.label;
    EXPECT_EQ(listed[0]["status"], "failed") << c.label;
    EXPECT_EQ(listed[0]["output"], c.message) << c.label;
    EXPECT_EQ(listed[0]["agentId"], "devin") << c.label;
  }
  // An error reply whose body cannot be read in time: the fixed text stands in for it.
  env.set("DEVIN_API_KEY", "k");
  // The status line must arrive within the limit even on a loaded machine; only the body stalls.
  env.set("VESK_AGENT_TIMEOUT_MIN_MS", "1000");
  // The default request of 120000 ms is cut to these 3000 ms, far below the 60 seconds for which
  // the body stalls.
  env.set("VESK_AGENT_TIMEOUT_MAX_MS", "3000");
  status = 502;
  stall_body = true;
  stall_body_for = 60s;
  auto r = devin("devin", "task");
  // Lets the handler finish now instead of holding its server thread for the rest of the minute.
  stall_released = true;
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(Json::parse(*r)["stderr"], "Devin API error: Devin API call failed");
  EXPECT_EQ(rows()[0]["output"], "Devin API error: Devin API call failed");
  EXPECT_EQ(audit_events(), events_before);
}

// A hard failure is an error of the command itself, and unlike a soft one it stores no run.
TEST_F(RemoteServiceTest, DevinHardFailuresLeaveNoRow) {
  // The default agents keep Devin disabled: refused before anything is sent.
  auto r = devin("devin", "task");
  EXPECT_EQ(r.error(), "AGENT_DISABLED: devin");
  enable_devin();
  struct Case {
    const char* label;
    std::function<void()> arrange;
    // Only the start is compared, because what follows can be the wording of a library.
    std::string error_start;
  };
  // With an empty base the joined address is just "/agents/run", which has no host to connect to.
  // The two timeouts differ in where the peer stops: before the status line, or after the first
  // byte of the body. With a success status, the stalled body counts as a timeout and not as a
  // failed run.
  const Case cases[] = {
      {"success body not JSON", [&] { reply = "not json"; }, "error decoding response body"},
      {"success body repeats a key", [&] { reply = R"({"output":"a","output":"b"})"; },
       "error decoding response body: repeated key `output`"},
      {"empty base cannot be sent", [&] { env.set("DEVIN_API_BASE_URL", ""); },
       "HTTP request to /agents/run failed"},
      {"reply begins too late",
       [&] {
         env.set("VESK_AGENT_TIMEOUT_MIN_MS", "100");
         // The floor of ten seconds is applied before the clamp, so this maximum really gives 300
         // ms against the peer's 3000.
         env.set("VESK_AGENT_TIMEOUT_MAX_MS", "300");
         delay = 3000ms;
       },
       "HTTP request to " + peer.url() + "/v1/agents/run failed: operation timed out"},
      {"body stalls past the limit again",
       [&] {
         env.set("VESK_AGENT_TIMEOUT_MIN_MS", "100");
         env.set("VESK_AGENT_TIMEOUT_MAX_MS", "300");
         stall_body = true;
         stall_body_for = 3000ms;
       },
       "HTTP request to " + peer.url() + "/v1/agents/run failed: operation timed out"},
      {"reply past 64 MiB", [&] { huge_body = true; },
       "HTTP request to " + peer.url() +
           "/v1/agents/run failed: the reply body is longer than 67108864 bytes"},
  };
  // Everything an earlier case may have changed is put back first; arrange must come after that,
  // or its fault would be undone.
  for (const auto& c : cases) {
    env.set("DEVIN_API_BASE_URL", peer.url() + "/v1");
    env.unset("VESK_AGENT_TIMEOUT_MIN_MS");
    env.unset("VESK_AGENT_TIMEOUT_MAX_MS");
    reply = R"({"output":"done"})";
    delay = 0ms;
    huge_body = stall_body = false;
    c.arrange();
    auto failed = devin("devin", "task");
    ASSERT_FALSE(failed) << c.label;
    // The texts tell which limit ended the call (a peer that held on for its three seconds
    // and then answered would have given a reply), so no clock is read: on a loaded machine
    // a 64 MiB body alone can take seconds.
    EXPECT_EQ(failed.error().rfind(c.error_start, 0), 0u) << c.label << ": " << failed.error();
  }
  EXPECT_EQ(rows().size(), 0u);
  EXPECT_EQ(audit_events().size(), 1u);  // the agent edit only

  **state->locked.lock() = true;
  auto before = requests();
  EXPECT_EQ(devin("devin", "task").error(), "App is locked");
  // The lock is checked before the network is touched.
  EXPECT_EQ(requests(), before);
}

TEST_F(RemoteServiceTest, DevinLongInputCarriesItsNoteToTheReply) {
  enable_devin();
  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  const std::string input_note = "\n\n[input truncated by runtime safety limit]";
  const std::string output_note = "\n\n[output truncated by runtime safety limit]";
  // The limit covers the input alone: 512 of the 600 characters are kept, and the note comes on
  // top.
  std::string cut = std::string(512, 'a') + input_note;
  auto r = devin("devin", std::string(600, 'a'));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(Json::parse(last().body)["input"], cut);
  // The peer answered only "done"; the note is appended to the output so that the reader learns of
  // the shortened input.
  EXPECT_EQ(Json::parse(*r)["stdout"], "done" + input_note);
  EXPECT_EQ(rows()[0]["input"], cut);

  // The note is added before the output cut, which may cut into it.
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "1024");
  reply = Json{{"output", std::string(1000, 'y')}}.dump();
  r = devin("devin", std::string(600, 'a'));
  ASSERT_TRUE(r) << r.error();
  // The 1000 characters and the 43 of the input note make 1043, and the limit of 1024 leaves 24 of
  // the note. The output note is then added beyond the limit.
  EXPECT_EQ(Json::parse(*r)["stdout"],
            std::string(1000, 'y') + input_note.substr(0, 24) + output_note);
}

// The image command takes its text less strictly than Devin: output, text and result are tried at
// the top level only, and a string is returned untrimmed, even an empty one. Any other value in
// the first key present gives the fixed text. A missing key or a failure status is answered with
// an offline text and not with an error.
TEST_F(RemoteServiceTest, ImageGeneration) {
  struct Case {
    const char* label;
    std::optional<std::string> key;
    int status;
    const char* body;
    // The held type picks the check, so success texts must be written as std::string; a bare
    // literal would be stored as const char* and read as the start of an error.
    std::variant<std::string, const char*> outcome;  // text, or the start of an error
  };
  const char* received = "Nano Banana response received.";
  const Case cases[] = {
      {"key unset", std::nullopt, 200, "{}",
       std::string("Nano Banana API key missing. Falling back to offline mode.")},
      {"key empty", "", 200, "{}",
       std::string("Nano Banana API key missing. Falling back to offline mode.")},
      {"output as it stands", " k ", 200, R"({"output":"  an image  "})",
       std::string("  an image  ")},
      {"empty output", "k", 200, R"({"output":"","text":"t"})", std::string("")},
      {"text when no output", "k", 200, R"({"text":"t","result":"r"})", std::string("t")},
      {"first present is a number", "k", 200, R"({"output":5,"text":"t"})", std::string(received)},
      {"only under data", "k", 200, R"({"data":{"text":"t"}})", std::string(received)},
      {"an array", "k", 200, R"(["t"])", std::string(received)},
      {"failure status", "k", 503, R"({"output":"x"})",
       std::string("Nano Banana request failed, using offline-only flow.")},
      {"success body not JSON", "k", 200, "<html>", "error decoding response body"},
  };
  for (const auto& c : cases) {
    c.key ? env.set("NANO_BANANA_API_KEY", *c.key) : env.unset("NANO_BANANA_API_KEY");
    status = c.status;
    reply = c.body;
    auto before = requests();
    auto r = call("nano_banana_call", {{"prompt", "a cat"}});
    if (auto text = std::get_if<std::string>(&c.outcome)) {
      ASSERT_TRUE(r) << c.label << ": " << r.error();
      EXPECT_EQ(Json::parse(*r), *text) << c.label;
    } else {
      ASSERT_FALSE(r) << c.label;
      // A search from the back limited to position 0 can match only at the start, so this is a
      // prefix test.
      EXPECT_EQ(r.error().rfind(std::get<const char*>(c.outcome), 0), 0u) << r.error();
    }
    bool offline = !c.key || c.key->empty();
    EXPECT_EQ(requests() - before, offline ? 0u : 1u) << c.label;
    // Without a request there may be nothing recorded, or only an earlier case's entry, so last()
    // is read only when one was sent.
    if (!offline) {
      auto sent = last();
      EXPECT_EQ(sent.path, "/nb/generate") << c.label;
      // The blank after the key is lost when the peer parses the header line, while the one before
      // it survives: " k " arrives as "Bearer  k".
      EXPECT_EQ(sent.authorization, "Bearer " + std::string(trim_end(*c.key))) << c.label;
      EXPECT_EQ(sent.body, R"({"prompt":"a cat"})") << c.label;
    }
  }
  env.set("NANO_BANANA_API_KEY", "k");
  env.set("NANO_BANANA_BASE_URL", peer.url() + "/nb//");
  reply = R"({"output":"ok"})";
  ASSERT_TRUE(call("nano_banana_call", {{"prompt", "p"}}));
  EXPECT_EQ(last().path, "/nb/generate");

  huge_body = true;
  auto big = call("nano_banana_call", {{"prompt", "p"}});
  ASSERT_FALSE(big);
  // Unlike a failure status, a body over the limit is an error of the command.
  EXPECT_NE(big.error().find("longer than 67108864 bytes"), std::string::npos) << big.error();

  // Nothing of it is recorded, and the lock does not stop it.
  huge_body = false;
  **state->locked.lock() = true;
  EXPECT_EQ(Json::parse(*call("nano_banana_call", {{"prompt", "p"}})), "ok");
  **state->locked.lock() = false;
  EXPECT_EQ(rows().size(), 0u);
}

}  // namespace
}  // namespace vesk
