/*
 * Checks which model a run picks and how an orchestrated agent run behaves from its JSON arguments
 * to its stored traces. The run tests go through the command router: a run asks a loopback HTTP
 * server for models and a prepass, then launches a scripted openclaw found on PATH. Evidence comes
 * from both ends: the server handler collects prompts and model names, the fake tool records its
 * arguments, and the app state holds the run rows and the audit log. The script, `prepass` and
 * environment limits have to be set before run(), because they take effect while the run is under
 * way.
 */
#include "lib/agents/orchestrate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "commands/router.h"
#include "lib/vault.h"
#include "support/basic_tools.h"
#include "support/env_overrides.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using vesk::testing::EnvOverrides;
using vesk::testing::FakeBin;
using vesk::testing::LoopbackServer;
using vesk::testing::TempHome;

TEST(ModelChoice, ProfilesAndKeywords) {
  using Models = std::vector<std::string>;
  struct Case {
    const char* label;
    const char* profile;
    const char* input;
    Models models;
    const char* chosen;
  };
  // An exact lower-case profile is decided by the listed models alone, with "x" as an input that
  // holds no keyword. Other profile texts, even "Llama" or " llama", go by keywords in the input.
  // Keywords match inside words: "latest" contains "test", so the ETH funding question goes to the
  // coder model. When a coding word is found but no coder is listed, trading words get their turn,
  // and after them plain llama.
  const Case cases[] = {
      {"llama by family",
       "llama",
       "x",
       {"llama3:8b", "llama-plutus:latest"},
       "llama-plutus:latest"},
      {"llama listed with a tag", "llama", "x", {"llama:7b"}, "llama"},
      {"coder listed, fixed name", "qwen3-coder", "x", {"llama", "qwen3-coder:30b"}, "qwen3-coder"},
      {"coder family keeps its case", "qwen3-coder", "x", {"Qwen3-Coder-Next"}, "Qwen3-Coder-Next"},
      {"coder falls back to qwen3", "qwen3-coder", "x", {"qwen3.5"}, "qwen3.5"},
      {"plutus family", "llama-plutus", "x", {"llama", "plutus.mini"}, "plutus.mini"},
      {"nothing matches", "qwen3-coder", "x", {"llama"}, "llama"},
      {"capital profile uses keywords",
       "Llama",
       "Please DEBUG this",
       {"qwen3-coder"},
       "qwen3-coder"},
      {"keyword without coder falls to trading",
       "Llama",
       "debug my eth position",
       {"llama-plutus"},
       "llama-plutus"},
      {"keyword route, nothing listed", "Llama", "Please DEBUG this", {"llama"}, "llama"},
      {"test inside latest",
       "auto",
       "check the latest ETH funding",
       {"qwen3-coder", "llama-plutus"},
       "qwen3-coder"},
      {"trading words", "auto", "BTC pnl", {"qwen3-coder", "llama-plutus:1"}, "llama-plutus"},
      {"no family search on keyword route", "", "refactor", {"qwen3-coder-next"}, "llama"},
      {"leading blank is not exact", " llama", "x", {"llama-plutus"}, "llama"},
      {"fallback list", "llama-plutus", "x", {"llama", "qwen3-coder"}, "llama"},
      {"unicode lower-casing", "auto", "ÉTH DÉBUG", {"qwen3-coder"}, "llama"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(choose_profile_model(c.profile, c.input, c.models), c.chosen) << c.label;

  // A listed name counts without its tag, so "qwen3-coder:30b" stands for "qwen3-coder". Letter
  // case and further suffixes do matter here, unlike in the family search below.
  EXPECT_TRUE(model_is_listed("qwen3-coder", {"qwen3-coder:30b"}));
  EXPECT_FALSE(model_is_listed("qwen3-coder", {"qwen3-coder-next", "Qwen3-coder"}));
  // The family search ignores case and takes the first match in list order. "llamas" is refused
  // because a letter follows the family name, while "LLAMA.x" passes on its dot and beats the
  // exact "llama" listed after it.
  EXPECT_EQ(find_model_by_family("llama", {"llamas", "LLAMA.x", "llama"}), "LLAMA.x");
  EXPECT_EQ(find_model_by_family("llama", {"llamas"}), std::nullopt);
}

// A fake LLM server for the prepass and a fake OpenClaw; PATH holds only the fakes and a
// folder with the basic tools (never /usr/bin, where the real npx lives).
class OrchestratedRunTest : public ::testing::Test {
 protected:
  // The handlers are registered before the server starts, and its URL is put in the environment
  // after that. The lock flag is cleared last; while it is set, a run is refused with "App is
  // locked".
  void SetUp() override {
    vesk::testing::link_basic_tools(tools);
    env.set("PATH", bin.dir().string() + ":" + tools.string());
    env.set("VESK_STANDINS_DIR", "");
    // Values inherited from the developer's shell would shift the limits and retry counts that the
    // tests expect.
    for (const char* name : {"OPENCLAW_BIN", "VESK_OPENCLAW_PROFILE", "VESK_AGENT_MAX_RETRIES",
                             "VESK_AGENT_MAX_INPUT_BYTES", "VESK_AGENT_MAX_OUTPUT_BYTES",
                             "VESK_AGENT_TIMEOUT_MIN_MS", "VESK_AGENT_TIMEOUT_MAX_MS"})
      env.unset(name);
    // A proxy configured in the surrounding environment could otherwise receive the loopback
    // requests. Both spellings are set, since HTTP clients differ in which one they read.
    env.set("no_proxy", "127.0.0.1,localhost");
    env.set("NO_PROXY", "127.0.0.1,localhost");
    llm.server.Get("/api/tags", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(tags_body, "application/json");
    });
    llm.server.Post("/api/generate", [this](const httplib::Request& req, httplib::Response& res) {
      // The handler runs on a server thread, so the vectors are filled under the mutex; tests read
      // them between runs. Prompt and model are pushed together, so equal indexes belong to the
      // same request.
      std::lock_guard<std::mutex> hold(mutex);
      prompts.push_back(Json::parse(req.body)["prompt"]);
      models_asked.push_back(Json::parse(req.body)["model"]);
      res.set_content(Json{{"response", prepass}}.dump(), "application/json");
    });
    llm.start();
    env.set("OLLAMA_BASE_URL", llm.url());
    **state->locked.lock() = false;
  }

  // The fake tool: `body` runs with $n set to the number of earlier calls.
  void fake_openclaw(const std::string& body) {
    // The count lives in a file because each call of the tool is a new process. With no file yet,
    // `cat` fails and $n is 0. Replacing the script does not reset the file, so a test that needs
    // $n from zero again has to delete it.
    auto counter = (scratch.path() / "count").string();
    bin.add_recording("openclaw", "n=$(cat '" + counter +
                                      "' 2>/dev/null || echo 0)\necho $(expr $n + 1) > '" +
                                      counter + "'\n" + body);
  }
  // Index 7 of a recorded call is the message text, and index 11, used in the time limit test, is
  // the limit in seconds. Both move if the launch arguments change.
  std::vector<std::string> messages() {
    std::vector<std::string> out;
    for (const auto& call : bin.calls("openclaw")) out.push_back(call[7]);
    return out;
  }
  // Takes the router's way in, so argument decoding and the lock check are exercised as well. A
  // command error is handed back rather than asserted, which lets tests compare its text.
  CommandReply run(const std::string& agent, const std::string& input, const std::string& profile,
                   int retries, std::uint64_t timeout_ms = 90000) {
    Json args{{"agent", agent},
              {"input", input},
              {"profile", profile},
              {"retries", retries},
              {"timeoutMs", timeout_ms}};
    auto reply = command_router(*state, events, "run_orchestrated_agent", args);
    EXPECT_TRUE(reply.has_value());
    return *reply;
  }
  // The first star opens the router's optional, the second the reply, leaving JSON text. The
  // newest run comes first, so `rows()[0]` is the run just made.
  Json rows() {
    return Json::parse(**command_router(*state, events, "list_agent_runs", Json::object()));
  }
  std::string last_audit_line() {
    std::string text = vesk::testing::read_text(state->audit_log_path);
    // Without dropping the final newline, the search below would find that one and return an empty
    // line. For "a\nb\n" the text becomes "a\nb" and the result is "b"; a log of one line has no
    // newline left and is returned whole.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
  }

  FakeBin bin;
  TempHome scratch;
  // Members are initialised in the order they are declared, so `scratch` has to stay above this
  // line, just as `home` has to stay above `state`.
  fs::path tools = scratch.path() / "tools";
  EnvOverrides env;
  LoopbackServer llm;
  std::mutex mutex;
  // Offers llama and a tagged coder but no llama-plutus: a coding keyword leads to qwen3-coder, a
  // plain task to llama.
  std::string tags_body = R"({"models":[{"name":"llama"},{"name":"qwen3-coder:30b"}]})";
  std::string prepass = "context";
  std::vector<std::string> prompts, models_asked;
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};
};

TEST_F(OrchestratedRunTest, CompletedRunRecordsRowAuditAndMetadata) {
  // The tool answers with a JSON envelope, and the run is expected to unwrap it: `stdout` holds
  // the payload's text, not the envelope.
  fake_openclaw(R"(echo '{"payloads":[{"text":"all done"}]}')");
  auto reply = run("main", "refactor this function", "auto", 1);
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  EXPECT_EQ(result["status"], "completed");
  EXPECT_EQ(result["stdout"], "all done");
  EXPECT_EQ(result["stderr"], "");
  EXPECT_EQ(result["metadata"]["profile"], "auto");
  EXPECT_EQ(result["metadata"]["modelUsed"], "qwen3-coder");
  // This is the number of retries allowed, not the number used: it stays 1 although the first
  // attempt, index 0, succeeded.
  EXPECT_EQ(result["metadata"]["retryCount"], 1);
  EXPECT_EQ(result["metadata"]["attempt"], 0);
  // The keys are compared in the order they appear in the reply, which is not alphabetical, so
  // reordering the metadata fields breaks this check.
  std::vector<std::string> keys;
  for (const auto& [key, value] : result["metadata"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"profile", "modelUsed", "retryCount", "durationMs",
                                            "attempt"}));

  ASSERT_EQ(prompts.size(), 1u);
  EXPECT_EQ(prompts[0],
            "Prepare concise execution context for OpenClaw agent 'main'. Task: refactor this "
            "function");
  EXPECT_EQ(models_asked[0], "qwen3-coder");
  EXPECT_EQ(messages(), (std::vector<std::string>{"refactor this function\n\n[model:qwen3-coder]\n"
                                                  "[profile:auto]\n[prepass]\ncontext"}));

  auto listed = rows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], result["runId"]);
  EXPECT_EQ(listed[0]["agentId"], "main");
  EXPECT_EQ(listed[0]["output"], "all done");
  // The duration must equal the difference of the stored times exactly, so it cannot come from a
  // separate clock reading.
  EXPECT_EQ(listed[0]["endedAt"].get<std::int64_t>() - listed[0]["startedAt"].get<std::int64_t>(),
            result["metadata"]["durationMs"].get<std::int64_t>());

  // Plain nlohmann::json sorts its keys, which gives the byte string that is hashed for the audit
  // line. Json keeps insertion order, so the hash would then depend on the order in which the
  // fields were written.
  nlohmann::json payload = {
      {"attempt", 0},      {"inputTruncated", false},  {"modelUsed", "qwen3-coder"},
      {"profile", "auto"}, {"runId", result["runId"]}, {"status", "completed"}};
  auto line = Json::parse(last_audit_line());
  EXPECT_EQ(line["event"], "run_orchestrated_agent");
  EXPECT_EQ(line["payloadHash"], hash_text(payload.dump()));
}

TEST_F(OrchestratedRunTest, RetriesAndAttempts) {
  struct Case {
    const char* label;
    const char* cap;  // VESK_AGENT_MAX_RETRIES, nullptr: unset
    int retries;
    const char* script;
    std::size_t calls;
    const char* status;
    int retry_count;
    // Zero-based index of the attempt that completed, or the number of attempts made if all of
    // them failed.
    int attempt;
    const char* stderr_text;
  };
  // With the cap unset, 5 retries are lowered to 2: three calls print "fail 0" to "fail 2", and
  // only the last text is reported. The scripts print to standard output, yet a failed run shows
  // that text in `stderr` with the launcher's suffix and leaves `stdout` empty.
  const Case cases[] = {
      {"one retry, both fail", nullptr, 1, "echo \"fail $n\"; exit 1", 2, "failed", 1, 2,
       "fail 1 [agent-local via openclaw]"},
      {"capped at two", nullptr, 5, "echo \"fail $n\"; exit 1", 3, "failed", 2, 3,
       "fail 2 [agent-local via openclaw]"},
      {"second attempt completes", nullptr, 1, "[ $n = 0 ] && exit 1; echo ok", 2, "completed", 1,
       1, ""},
      {"no retry, completes", nullptr, 0, "echo ok", 1, "completed", 0, 0, ""},
      {"no retry, fails", nullptr, 0, "exit 1", 1, "failed", 0, 1,
       "OpenClaw exited with non-zero code and no output. [agent-local via openclaw]"},
      {"cap of zero", "0", 3, "exit 1", 1, "failed", 0, 1,
       "OpenClaw exited with non-zero code and no output. [agent-local via openclaw]"},
  };
  for (const auto& c : cases) {
    // Restarts $n at 0 for this row; otherwise "second attempt completes" would succeed on its
    // first call.
    std::filesystem::remove(scratch.path() / "count");
    c.cap ? env.set("VESK_AGENT_MAX_RETRIES", c.cap) : env.unset("VESK_AGENT_MAX_RETRIES");
    // Recorded calls and prompts pile up over the rows, so each row is judged by the difference.
    auto before = bin.calls("openclaw").size();
    auto prompts_before = prompts.size();
    fake_openclaw(c.script);
    auto reply = run("openclaw", "task", "llama", c.retries);
    ASSERT_TRUE(reply) << c.label << ": " << reply.error();
    auto result = Json::parse(*reply);
    EXPECT_EQ(bin.calls("openclaw").size() - before, c.calls) << c.label;
    EXPECT_EQ(prompts.size() - prompts_before, c.calls) << c.label;  // a prepass per attempt
    EXPECT_EQ(result["status"], c.status) << c.label;
    EXPECT_EQ(result["metadata"]["retryCount"], c.retry_count) << c.label;
    EXPECT_EQ(result["metadata"]["attempt"], c.attempt) << c.label;
    EXPECT_EQ(result["stderr"], c.stderr_text) << c.label;
    EXPECT_EQ(result["stdout"], std::string(c.status) == "completed" ? "ok\n" : "") << c.label;
  }
}

TEST_F(OrchestratedRunTest, AttemptCounterDoesNotWrap) {
  // A cap of 255 lets all 255 retries through. That makes 256 attempts, one more than an 8-bit
  // counter can hold, where the count would wrap to 0.
  env.set("VESK_AGENT_MAX_RETRIES", "255");
  // Counting calls without recording them keeps 256 runs quick.
  auto counter = scratch.path() / "count";
  // Each call appends one line, so the number of newlines in the file is the number of calls.
  bin.add("openclaw", "echo x >> '" + counter.string() + "'; exit 1");
  prepass = "";
  auto reply = run("openclaw", "task", "llama", 255);
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  auto text = vesk::testing::read_text(counter);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 256);
  EXPECT_EQ(result["metadata"]["retryCount"], 255);
  EXPECT_EQ(result["metadata"]["attempt"], 256);
}

TEST_F(OrchestratedRunTest, TimeOutIsNotRetriedAndLimitsAreClamped) {
  // With minimum and maximum both at 1000, the 90000 ms asked for below are clamped to one second,
  // well short of the script's five.
  env.set("VESK_AGENT_TIMEOUT_MIN_MS", "1000");
  env.set("VESK_AGENT_TIMEOUT_MAX_MS", "1000");
  fake_openclaw("sleep 5");
  auto reply = run("openclaw", "task", "llama", 2, 90000);
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  EXPECT_EQ(result["status"], "timeout");
  // A time-out ends the run at the attempt where it happened, here index 0, although two retries
  // were allowed.
  EXPECT_EQ(result["metadata"]["attempt"], 0);
  EXPECT_EQ(result["stderr"], "OpenClaw execution timed out [agent-local via openclaw]");
  EXPECT_EQ(bin.calls("openclaw").size(), 1u);
  EXPECT_EQ(rows()[0]["status"], "timeout");

  env.unset("VESK_AGENT_TIMEOUT_MIN_MS");
  env.unset("VESK_AGENT_TIMEOUT_MAX_MS");
  fake_openclaw("echo ok");
  ASSERT_TRUE(run("openclaw", "task", "llama", 0, 0));
  ASSERT_TRUE(run("openclaw", "task", "llama", 0, 5000000));
  // Recording goes on when the script is replaced, so index 0 is still the timed-out run and the
  // two runs above are 1 and 2.
  auto calls = bin.calls("openclaw");
  EXPECT_EQ(calls[1][11], "10");   // 0 ms asked: the minimum
  EXPECT_EQ(calls[2][11], "180");  // far above: the maximum
}

TEST_F(OrchestratedRunTest, PrepassFallbacks) {
  fake_openclaw("echo ok");
  // A prepass of nothing but whitespace counts as none, and the message then has no [prepass]
  // block.
  prepass = " \n\t ";
  ASSERT_TRUE(run("main", "task", "llama", 0));
  EXPECT_EQ(messages().back(), "task\n\n[model:llama]\n[profile:llama]");

  // Once there is any real text, the prepass is passed on untouched, outer blanks and newline
  // included.
  prepass = "  keep my blanks \n";
  ASSERT_TRUE(run("main", "task", "llama", 0));
  EXPECT_EQ(messages().back(),
            "task\n\n[model:llama]\n[profile:llama]\n[prepass]\n  keep my blanks \n");

  // The LLM server is down: the two fallback names, no prepass, still a run.
  env.set("OLLAMA_BASE_URL", "http://127.0.0.1:9");
  auto reply = run("main", "task", "llama-plutus", 0);
  ASSERT_TRUE(reply) << reply.error();
  // Neither fallback name belongs to the plutus family, so this profile ends at llama.
  EXPECT_EQ(Json::parse(*reply)["metadata"]["modelUsed"], "llama");
  EXPECT_EQ(messages().back(), "task\n\n[model:llama]\n[profile:llama-plutus]");
}

TEST_F(OrchestratedRunTest, CutInputIsUsedEverywhereAndNoted) {
  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  fake_openclaw("echo done");
  // The input is 606 bytes, and the limit of 512 falls inside the run of a's. The note is added
  // after the cut, so the stored input is longer than the limit.
  std::string input = std::string(600, 'a') + " debug";
  auto reply = run("main", input, "auto", 0);
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  std::string note = "\n\n[input truncated by runtime safety limit]";
  std::string cut = std::string(512, 'a') + note;
  // "debug" was cut away, so no coding keyword is seen.
  EXPECT_EQ(result["metadata"]["modelUsed"], "llama");
  EXPECT_EQ(prompts.back(),
            "Prepare concise execution context for OpenClaw agent 'main'. Task: " + cut);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(messages().back().rfind(cut + "\n\n[model:llama]", 0), 0u);
  // The input note is repeated at the end of the answer, so the reader of the output learns of the
  // cut too.
  EXPECT_EQ(result["stdout"], "done\n" + note);
  EXPECT_EQ(rows()[0]["input"], cut);

  nlohmann::json payload = {
      {"attempt", 0},      {"inputTruncated", true},   {"modelUsed", "llama"},
      {"profile", "auto"}, {"runId", result["runId"]}, {"status", "completed"}};
  EXPECT_EQ(Json::parse(last_audit_line())["payloadHash"], hash_text(payload.dump()));
}

TEST_F(OrchestratedRunTest, OutputIsCutOnceAndStaysWithinTheLimit) {
  const std::string note = "\n\n[output truncated by runtime safety limit]";
  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  // The launcher cut the answer already: its note stays whole, and the input note that
  // would take the text past the limit and one note is left off.
  fake_openclaw("head -c 40000 /dev/zero | tr '\\0' 'x'");
  auto reply = run("main", std::string(600, 'a'), "llama", 0);
  ASSERT_TRUE(reply) << reply.error();
  std::string out = Json::parse(*reply)["stdout"];
  // The limit covers the text alone, and the note comes on top. The comparisons below use
  // EXPECT_TRUE because EXPECT_EQ would print both 32 KB strings on a mismatch.
  EXPECT_EQ(out.size(), 32768 + note.size());
  EXPECT_TRUE(out == std::string(32768, 'x') + note);
  EXPECT_TRUE(rows()[0]["output"] == out);

  // A failed run joins two cut texts, past twice the limit: cut again to the run's limit.
  fake_openclaw(
      "head -c 40000 /dev/zero | tr '\\0' 'o'; head -c 40000 /dev/zero | tr '\\0' 'e' >&2; "
      "exit 1");
  reply = run("main", "task", "llama", 0);
  ASSERT_TRUE(reply) << reply.error();
  std::string err = Json::parse(*reply)["stderr"];
  EXPECT_EQ(err.size(), 32768 + note.size());
  // The output stream comes first in the joined text and fills the limit by itself, so no 'e'
  // survives and a single note remains.
  EXPECT_TRUE(err == std::string(32768, 'o') + note);
  EXPECT_TRUE(rows()[0]["output"] == err);

  // Output the launcher did not cut is cut once, here, after the input note.
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "1024");
  fake_openclaw("head -c 1000 /dev/zero | tr '\\0' 'y'");
  reply = run("main", std::string(600, 'a'), "llama", 0);
  ASSERT_TRUE(reply);
  // The tool's 1000 bytes are under the limit of 1024, so the launcher leaves them alone. Adding
  // the input note passes the limit, the cut keeps its first 24 bytes (1000 + 24 = 1024), and the
  // output note follows.
  EXPECT_EQ(Json::parse(*reply)["stdout"],
            std::string(1000, 'y') +
                std::string("\n\n[input truncated by runtime safety limit]").substr(0, 24) +
                "\n\n[output truncated by runtime safety limit]");
}

TEST_F(OrchestratedRunTest, FailuresLeaveNoRow) {
  struct Case {
    const char* agent;
    const char* error;
  };
  // The first three agents are refused before any prepass. "main" passes the checks but finds no
  // openclaw, as this test adds no fake; that launch error ends the run at once, although one
  // retry was allowed.
  for (const Case& c :
       {Case{"summarizer", "AGENT_PERMISSION_DENIED: summarizer missing filesystem"},
        Case{"Secure Note Writer", "AGENT_DISABLED: secure_note_writer"},
        Case{"ghost", "AGENT_NOT_REGISTERED: ghost"},
        Case{"main", "Unable to execute OpenClaw with available launch strategies. "}}) {
    auto reply = run(c.agent, "task", "llama", 1);
    ASSERT_FALSE(reply) << c.agent;
    EXPECT_EQ(reply.error(), c.error);
  }
  EXPECT_EQ(prompts.size(), 1u);  // only the run that got as far as its first prepass
  EXPECT_EQ(rows().size(), 0u);
  // The count of active runs has to return to zero on the error paths too.
  EXPECT_EQ(**state->active_agent_runs.lock(), 0u);
  **state->locked.lock() = true;
  EXPECT_EQ(run("main", "task", "llama", 1).error(), "App is locked");
}

}  // namespace
}  // namespace vesk
