/*
 * Checks how the OpenClaw tool is found, launched, timed out and reported on, with shell scripts
 * in its place. The base fixture limits PATH to fakes and a few basic tools, so a test decides
 * which launch candidates exist. Each candidate gives two strategies, tried in order: one that
 * cannot start or rejects its command line hands over to the next, while any other outcome ends
 * the search. RunOpenClawTest adds the path through command_router, where agent checks, the input
 * limit, run slots and stored rows come in. The health tests probe the same candidates and also
 * ask the LLM server for its models.
 */
#include "lib/agents/openclaw.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "commands/router.h"
#include "lib/agents/limits.h"
#include "support/basic_tools.h"
#include "support/env_overrides.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vesk::testing::EnvOverrides;
using vesk::testing::FakeBin;
using vesk::testing::TempHome;

// The children's world: the fakes, then a folder holding only the basic tools they use.
// /usr/bin is never on it, since the real npx lives there.
class OpenClawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vesk::testing::link_basic_tools(tools);
    // The fakes come first, so a fake wins over a basic tool of the same name.
    env.set("PATH", bin.dir().string() + ":" + tools.string());
    env.set("VESK_STANDINS_DIR", "");
    // Clears what the machine may have set, so that tests start with no explicit program, the
    // default profile and no key.
    env.unset("OPENCLAW_BIN");
    env.unset("VESK_OPENCLAW_PROFILE");
    env.unset("OLLAMA_API_KEY");
    env.set("no_proxy", "127.0.0.1,localhost");
    env.set("NO_PROXY", "127.0.0.1,localhost");
    // Nothing listens here: the LLM server is down unless a test starts one.
    env.set("OLLAMA_BASE_URL", "http://127.0.0.1:9");
  }

  // A recording fake `openclaw` that runs `body` after recording its arguments.
  void fake_openclaw(const std::string& body, const std::string& name = "openclaw") {
    bin.add_recording(name, body);
  }

  FakeBin bin;
  TempHome scratch;
  // Computed from scratch, so it has to stay declared after it.
  fs::path tools = scratch.path() / "tools";
  EnvOverrides env;
};

// Replaces the session id, which differs between runs, so that whole command lines can be
// compared. The bound i + 1 < size covers an empty list and a flag in last place, and the list is
// taken by value, so the caller's copy stays as it was.
std::vector<std::string> without_session(std::vector<std::string> argv) {
  for (std::size_t i = 0; i + 1 < argv.size(); ++i)
    if (argv[i] == "--session-id") argv[i + 1] = "<session>";
  return argv;
}

// The order is the explicit program, then openclaw on PATH, then npx, each first in its
// agent-local form and then in its run form. With none of them present both lists are empty.
TEST_F(OpenClawTest, CandidatesInOrder) {
  EXPECT_TRUE(openclaw_candidates().empty());
  EXPECT_TRUE(openclaw_strategies().empty());

  bin.add("npx", "exit 0");
  auto only_npx = openclaw_strategies();
  ASSERT_EQ(only_npx.size(), 2u);
  EXPECT_EQ(only_npx[0].label(), "agent-local via npx openclaw");
  EXPECT_EQ(only_npx[1].label(), "run via npx openclaw");
  EXPECT_EQ(only_npx[0].candidate.program, "npx");
  // Only an installed copy may run: never a download.
  EXPECT_EQ(only_npx[0].candidate.leading_args,
            (std::vector<std::string>{"--no", "--", "openclaw"}));

  bin.add("openclaw", "exit 0");
  // Blanks around the value are trimmed but the one inside the path stays, so the path must remain
  // one program name and not be split into words. The file does not exist, and the candidate is
  // listed all the same.
  env.set("OPENCLAW_BIN", "  /opt/claw tool/bin/openclaw \t");
  std::vector<std::string> labels;
  for (const auto& s : openclaw_strategies()) labels.push_back(s.label());
  EXPECT_EQ(labels,
            (std::vector<std::string>{"agent-local via OPENCLAW_BIN=/opt/claw tool/bin/openclaw",
                                      "run via OPENCLAW_BIN=/opt/claw tool/bin/openclaw",
                                      "agent-local via openclaw", "run via openclaw",
                                      "agent-local via npx openclaw", "run via npx openclaw"}));
  EXPECT_EQ(openclaw_candidates()[0].program, "/opt/claw tool/bin/openclaw");

  // A blank value counts as unset, which leaves openclaw and npx.
  env.set("OPENCLAW_BIN", " \t ");
  EXPECT_EQ(openclaw_candidates().size(), 2u);
}

TEST_F(OpenClawTest, CommandLines) {
  // Built by hand, so these command lines do not depend on what PATH holds.
  OpenClawCandidate npx{"npx", {"--no", "--", "openclaw"}, "npx openclaw"};
  struct Case {
    const char* label;
    const char* profile;  // nullptr: unset
    OpenClawMode mode;
    std::uint64_t timeout_ms;
    std::vector<std::string> argv;
  };
  // Ends with --timeout because the number of seconds differs by case and is added by the lambda
  // below.
  const std::vector<std::string> agent_tail{"agent",        "--agent",   "main",
                                            "--local",      "--message", "do it",
                                            "--session-id", "<session>", "--timeout"};
  auto agent_local = [&](std::vector<std::string> head, const char* seconds) {
    head.insert(head.end(), agent_tail.begin(), agent_tail.end());
    head.insert(head.end(), {seconds, "--json", "--thinking", "off"});
    return head;
  };
  // Milliseconds become whole seconds, rounded up and then raised to at least 5: 120001 gives 121,
  // and 1000 gives 1 and then 5. An unset profile means "vesk", while a blank one leaves out
  // --profile altogether. The run form carries no time limit, session or JSON flags.
  const Case cases[] = {
      {"default profile", nullptr, OpenClawMode::AgentLocal, 120000,
       agent_local({"npx", "--no", "--", "openclaw", "--profile", "vesk"}, "120")},
      {"one ms over rounds up", nullptr, OpenClawMode::AgentLocal, 120001,
       agent_local({"npx", "--no", "--", "openclaw", "--profile", "vesk"}, "121")},
      {"floor of five seconds", nullptr, OpenClawMode::AgentLocal, 1000,
       agent_local({"npx", "--no", "--", "openclaw", "--profile", "vesk"}, "5")},
      {"profile trimmed", "  dev ", OpenClawMode::AgentLocal, 90000,
       agent_local({"npx", "--no", "--", "openclaw", "--profile", "dev"}, "90")},
      {"blank profile", " \t", OpenClawMode::AgentLocal, 90000,
       agent_local({"npx", "--no", "--", "openclaw"}, "90")},
      {"run form",
       nullptr,
       OpenClawMode::Run,
       90000,
       {"npx", "--no", "--", "openclaw", "--profile", "vesk", "run", "main", "--input", "do it"}},
  };
  for (const auto& c : cases) {
    c.profile ? env.set("VESK_OPENCLAW_PROFILE", c.profile) : env.unset("VESK_OPENCLAW_PROFILE");
    auto command = build_openclaw_command(npx, c.mode, "main", "do it", c.timeout_ms);
    EXPECT_EQ(without_session(command.argv), c.argv) << c.label;
  }

  auto command = build_openclaw_command(npx, OpenClawMode::AgentLocal, "a", "m", 1000);
  // The id is searched for by its flag, so the check does not rely on a position that the profile
  // would shift.
  auto session = std::find(command.argv.begin(), command.argv.end(), "--session-id");
  ASSERT_NE(session, command.argv.end());
  // Five characters for the prefix "vesk-" and 36 for the id, the length of a UUID in text form.
  EXPECT_EQ(session[1].size(), 5u + 36u);
  EXPECT_EQ(session[1].rfind("vesk-", 0), 0u);
  EXPECT_EQ(command.env_set,
            (std::vector<std::pair<std::string, std::string>>{{"OLLAMA_API_KEY", "kiwi-plumtar"}}));
  // A key is supplied to the child only when the environment has none; the user's own key must not
  // be replaced.
  env.set("OLLAMA_API_KEY", "mine");
  EXPECT_TRUE(build_openclaw_command(npx, OpenClawMode::Run, "a", "m", 1000).env_set.empty());
}

// A fake npx that reads its command line as npm does: every option before "--" is npm's own
// (--version among them, and an unknown --key takes the next word as its value), the first
// other word names the package; after "--" the package and its arguments pass untouched.
// With --no only an installed copy (a script in node_bin) runs.
void fake_npx(FakeBin& bin, const fs::path& node_bin) {
  // The exit codes tell the outcomes apart: 1 is a refusal, 2 an attempted download, and printing
  // 10.8.2 means that npx took --version for itself. For "--no -- openclaw --profile vesk", --no
  // sets yes=no, "--" takes openclaw as the package and ends the loop, and "--profile vesk" is
  // left as the tool's arguments. The exec makes the tool's output and status those of npx.
  bin.add("npx", R"(yes=ask; words=""; pkg=""
while [ $# -gt 0 ]; do
  case "$1" in
    --) shift; pkg="$1"; shift; break ;;
    --no|--yes=false) yes=no; shift ;;
    -y|--yes) yes=yes; shift ;;
    --version|-v) echo 10.8.2; exit 0 ;;
    --*) shift; case "${1:-}" in -*|"") ;; *) shift ;; esac ;;
    *) if [ -z "$pkg" ]; then pkg="$1"; else words="$words $1"; fi; shift ;;
  esac
done
[ -n "$words" ] && set -- $words
tool=")" + node_bin.string() +
                     R"(/$pkg"
if [ -x "$tool" ]; then exec "$tool" "$@"; fi
[ "$yes" = no ] && { echo "npm ERR! canceled" >&2; exit 1; }
echo "would download $pkg" >&2; exit 2)");
}

TEST_F(OpenClawTest, NpxRunsOnlyAnInstalledToolWithItsWholeCommandLine) {
  // Only a path so far: nothing exists there until the link is made further down, so the first
  // probe finds no installed copy.
  auto node_bin = scratch.path() / "node_modules/.bin";
  fake_npx(bin, node_bin);
  // Not installed: the probe reaches npm's refusal, not npm's own version.
  auto missing = agent_health();
  EXPECT_FALSE(missing.openclaw.available);
  ASSERT_TRUE(missing.openclaw.hint);
  // PATH holds no openclaw here, which makes npx the only candidate and its exit code the only
  // reason listed.
  EXPECT_EQ(*missing.openclaw.hint,
            "OpenClaw probe failed for all launch strategies: npx openclaw exited 1");

  // Installed: the tool gets --version, and a run's every argument, --profile included.
  FakeBin installed;
  installed.add_recording("openclaw", R"(
case "$1" in --version) echo 1.2.3 ;; *) echo '{"payloads":[{"text":"ran"}]}' ;; esac)");
  // The parent has to exist before the link can be made, but node_bin itself must not, since the
  // link takes that name.
  fs::create_directories(node_bin.parent_path());
  fs::create_symlink(installed.dir(), node_bin);
  auto present = agent_health();
  EXPECT_TRUE(present.openclaw.available);
  // The version is followed by the candidate that answered, so a user can tell which installation
  // was probed.
  EXPECT_EQ(present.openclaw.version, "1.2.3 (npx openclaw)");
  auto run = run_openclaw_with_timeout("main", "do it --now", 10000);
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->status, "completed");
  EXPECT_EQ(run->stdout_text, "ran");
  auto calls = installed.calls("openclaw");
  // One call is the probe and one the run; the agent-local form answered, so the run form was not
  // tried.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"--version"}));
  // The message stays a single argument although it contains a word starting with dashes. The
  // 10000 ms asked for equal the default minimum and pass the clamp as 10 seconds.
  EXPECT_EQ(without_session(calls[1]),
            (std::vector<std::string>{"--profile", "vesk", "agent", "--agent", "main", "--local",
                                      "--message", "do it --now", "--session-id", "<session>",
                                      "--timeout", "10", "--json", "--thinking", "off"}));
}

// A non-zero exit is read in two ways. Output that looks like usage help or an unknown command
// means the form was rejected, so the next strategy runs; any other output, or none, is the result
// of a failed run and ends the search. If all are rejected, the error lists each strategy with its
// output.
TEST_F(OpenClawTest, OutcomeTable) {
  struct Case {
    const char* label;
    const char* script;
    const char* status;  // nullptr: the call fails
    std::string out;     // stdout when completed, stderr otherwise, or the error text
    std::size_t calls;   // strategies that ran
  };
  // In the first case " A " is trimmed, the empty text and the number 7 are skipped, and a blank
  // line joins the rest into "A\n\nB". With no usable payload the raw output is kept, newline
  // included. For a failure, " bad\n", a newline and "worse \n" are joined and trimmed at the
  // ends, which gives "bad\n\nworse". In the rejection script the subcommand is $3, because
  // "--profile vesk" comes before it.
  const Case cases[] = {
      {"payloads joined",
       R"(echo '{"payloads":[{"text":" A "},{"text":""},{"text":7},{"text":"B"}]}'; echo noise >&2)",
       "completed", "A\n\nB", 1},
      {"not json unchanged", "printf 'plain answer\\n'", "completed", "plain answer\n", 1},
      {"json without payloads", R"(echo '{"result":"x"}')", "completed", "{\"result\":\"x\"}\n", 1},
      {"payloads all blank", R"(echo '{"payloads":[{"text":"  "}]}')", "completed",
       "{\"payloads\":[{\"text\":\"  \"}]}\n", 1},
      {"silent exit 1", "exit 1", "failed",
       "OpenClaw exited with non-zero code and no output. [agent-local via openclaw]", 1},
      {"output and error joined", "echo ' bad'; echo 'worse ' >&2; exit 3", "failed",
       "bad\n\nworse [agent-local via openclaw]", 1},
      {"killed by a signal", "kill -9 $$", "failed",
       "OpenClaw exited with non-zero code and no output. [agent-local via openclaw]", 1},
      {"agent form rejected, run form answers",
       "if [ \"$1\" = agent ] || [ \"$3\" = agent ]; then echo \"error: unknown command 'agent'\" "
       ">&2; exit 2; fi; echo ran",
       "completed", "ran\n", 2},
      {"all rejected", "echo 'Usage: openclaw [options]'; echo 'Commands:' >&2; exit 2", nullptr,
       "Unable to execute OpenClaw with available launch strategies. agent-local via openclaw "
       "rejected: Usage: openclaw [options]\n\nCommands: | run via openclaw rejected: "
       "Usage: openclaw [options]\n\nCommands:",
       2},
      {"phrase in any case", "echo 'Did You Mean: agents?'; exit 1", nullptr, "", 2},
  };
  for (const auto& c : cases) {
    bin.add_recording("openclaw", c.script);
    // Counts by difference, so that calls recorded in earlier cases do not matter.
    auto before = bin.calls("openclaw").size();
    auto run = run_openclaw_with_timeout("main", "task", 60000);
    auto ran = bin.calls("openclaw").size() - before;
    EXPECT_EQ(ran, c.calls) << c.label;
    if (!c.status) {
      ASSERT_FALSE(run) << c.label;
      if (!c.out.empty()) {
        EXPECT_EQ(run.error().message, c.out) << c.label;
      }
      continue;
    }
    ASSERT_TRUE(run) << c.label << ": " << run.error().message;
    EXPECT_EQ(run->status, c.status) << c.label;
    if (run->status == std::string("completed")) {
      EXPECT_EQ(run->stdout_text, c.out) << c.label;
      EXPECT_EQ(run->stderr_text, "") << c.label;
    } else {
      EXPECT_EQ(run->stdout_text, "") << c.label;
      EXPECT_EQ(run->stderr_text, c.out) << c.label;
    }
  }
}

TEST_F(OpenClawTest, NoStrategyOrNoneStarts) {
  auto none = run_openclaw_with_timeout("main", "task", 60000);
  ASSERT_FALSE(none);
  // Ends in a blank because the list of rejections that would follow is empty.
  EXPECT_EQ(none.error().message, "Unable to execute OpenClaw with available launch strategies. ");

  // A missing explicit program fails to start in both forms; the next candidate answers.
  env.set("OPENCLAW_BIN", fs::path(scratch.path() / "missing").string());
  fake_openclaw("echo fine");
  auto run = run_openclaw_with_timeout("main", "task", 60000);
  ASSERT_TRUE(run) << run.error().message;
  // The plain text comes back with its newline, which shows that the third strategy, openclaw from
  // PATH, did the work.
  EXPECT_EQ(run->stdout_text, "fine\n");
}

TEST_F(OpenClawTest, TimeOutEndsPromptlyDespiteAGrandchild) {
  // Equal bounds force the limit to 1000 ms whatever is asked, so the 120000 below cannot slow the
  // test down.
  env.set("VESK_AGENT_TIMEOUT_MIN_MS", "1000");
  env.set("VESK_AGENT_TIMEOUT_MAX_MS", "1000");
  // The first sleep is left in the background and inherits the output streams. Ending only the
  // shell would leave them open, and a reader waiting for their end would hang for 30 seconds.
  fake_openclaw("sleep 30 & sleep 30");
  auto started = std::chrono::steady_clock::now();
  auto run = run_openclaw_with_timeout("main", "task", 120000);
  auto took = std::chrono::steady_clock::now() - started;
  // A time-out is a result with its own status, not a failed call.
  ASSERT_TRUE(run) << run.error().message;
  EXPECT_EQ(run->status, "timeout");
  EXPECT_EQ(run->stdout_text, "");
  EXPECT_EQ(run->stderr_text, "OpenClaw execution timed out [agent-local via openclaw]");
  // Well short of the 30 s the children would hold a wait for their streams, on any load.
  EXPECT_LT(took, 15s);
  EXPECT_GE(run->duration_ms, 1000u);
  // The run form is not tried after a time-out (a slow machine may not even see the
  // agent-local call recorded in time).
  EXPECT_LE(bin.calls("openclaw").size(), 1u);
}

TEST_F(OpenClawTest, LargeOutputIsDrainedAndCut) {
  // One MiB on each stream is far more than a pipe normally holds. The streams have to be read
  // while the child runs, or it would block on a full pipe and end as a time-out.
  fake_openclaw("head -c 1048576 /dev/zero | tr '\\0' 'x'; head -c 1048576 /dev/zero >&2");
  // Two MiB, twice what either stream carries, so nothing is cut in this first run.
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "2097152");
  auto whole = run_openclaw_with_timeout("main", "task", 60000);
  ASSERT_TRUE(whole) << whole.error().message;
  EXPECT_EQ(whole->status, "completed");
  EXPECT_EQ(whole->stdout_text, std::string(1048576, 'x'));
  EXPECT_FALSE(whole->output_cut);

  env.unset("VESK_AGENT_MAX_OUTPUT_BYTES");
  auto cut = run_openclaw_with_timeout("main", "task", 60000);
  ASSERT_TRUE(cut);
  // The default limit of 32768 applies again, with the note added after it.
  EXPECT_EQ(cut->stdout_text,
            std::string(32768, 'x') + "\n\n[output truncated by runtime safety limit]");
  EXPECT_TRUE(cut->output_cut);

  // A failure joins both cut streams and notes the cut once more.
  fake_openclaw(
      "head -c 40000 /dev/zero | tr '\\0' 'o'; head -c 40000 /dev/zero | tr '\\0' 'e' >&2; exit 1");
  auto failed = run_openclaw_with_timeout("main", "task", 60000);
  ASSERT_TRUE(failed);
  std::string note = "\n\n[output truncated by runtime safety limit]";
  // Each stream is cut to 32768 bytes and gets its own note, then a newline joins them. The third
  // note belongs to the joined text, which is not shortened again, and the strategy label comes
  // last.
  EXPECT_EQ(failed->stderr_text, std::string(32768, 'o') + note + "\n" + std::string(32768, 'e') +
                                     note + note + " [agent-local via openclaw]");
}

class RunOpenClawTest : public OpenClawTest {
 protected:
  void SetUp() override {
    // This override hides the base version, so it must be called here or the fakes would not be on
    // PATH. The state also starts locked, and running an agent is refused until the flag is
    // cleared.
    OpenClawTest::SetUp();
    **state->locked.lock() = false;
  }
  // Checks that the command was recognised and returns the inner reply, so that tests can look at
  // either its JSON text or its error.
  CommandReply call(const std::string& args) {
    auto reply = command_router(*state, events, "run_openclaw", Json::parse(args));
    EXPECT_TRUE(reply.has_value());
    return *reply;
  }
  Json rows() {
    auto reply = command_router(*state, events, "list_agent_runs", Json::object());
    return Json::parse(**reply);
  }
  // Reads the number of slots in use; the lock is given back at the end of the statement.
  std::uint64_t slots() { return **state->active_agent_runs.lock(); }

  TempHome home;
  // Needs home, which is therefore declared first.
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};
};

// The blanks around the name do not stop the agent from being accepted, yet the tool and the
// stored row both get the name as typed.
TEST_F(RunOpenClawTest, WaitedRunPassesTheNameOnAndRecordsIt) {
  fake_openclaw(R"(echo '{"payloads":[{"text":"done"}]}'; echo "key=$OLLAMA_API_KEY" >&2)");
  auto reply = call(R"({"agent":" main ","input":"fix it","background":false})");
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  EXPECT_EQ(result["status"], "completed");
  EXPECT_EQ(result["stdout"], "done");
  // A completed run drops what the tool wrote to standard error, so the line with the key does not
  // reach the caller.
  EXPECT_EQ(result["stderr"], "");
  EXPECT_TRUE(result["metadata"].is_null());
  auto calls = bin.calls("openclaw");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][4], " main ");  // --agent gets the name as typed, not the registry id
  EXPECT_EQ(calls[0][7], "fix it");
  // Index 11 is the value of --timeout: two words of profile, then agent, --agent and its name,
  // --local, --message and its text, --session-id and its id, and the flag itself. The request
  // gave no time limit, so a waited run gets 120 seconds.
  EXPECT_EQ(calls[0][11], "120");

  auto listed = rows();
  ASSERT_EQ(listed.size(), 1u);
  // The reply's run id is the key of the stored row, which lets a caller find the run again.
  EXPECT_EQ(listed[0]["id"], result["runId"]);
  EXPECT_EQ(listed[0]["agentId"], " main ");
  EXPECT_EQ(listed[0]["output"], "done");
  EXPECT_EQ(listed[0]["status"], "completed");
  EXPECT_LE(listed[0]["startedAt"].get<std::int64_t>(), listed[0]["endedAt"].get<std::int64_t>());
  // The slot must be free again once a waited run has returned.
  EXPECT_EQ(slots(), 0u);
}

TEST_F(RunOpenClawTest, CutInputIsNotedOnBothStreams) {
  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  auto message_file = scratch.path() / "message";
  // The shell counts arguments from 1, so $8 is the message found at index 7 elsewhere. printf
  // adds no newline, which lets the file be compared byte for byte. The word "out" does not look
  // like usage help, so exit 1 is a failed run and the other form is not tried.
  fake_openclaw("printf '%s' \"$8\" > '" + message_file.string() + "'; echo out; exit 1");
  auto reply =
      call(R"({"agent":"main","input":")" + std::string(600, 'i') + R"(","background":false})");
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  std::string note = "\n\n[input truncated by runtime safety limit]";
  EXPECT_EQ(result["status"], "failed");
  EXPECT_EQ(result["stdout"], "");
  // The note about the input follows the strategy label, while the empty stdout stays empty.
  EXPECT_EQ(result["stderr"], "out [agent-local via openclaw]" + note);
  // The tool gets the shortened text with its note, and the row stores that same text rather than
  // the 600 bytes sent.
  EXPECT_EQ(vesk::testing::read_text(message_file), std::string(512, 'i') + note);
  EXPECT_EQ(rows()[0]["input"], std::string(512, 'i') + note);
  EXPECT_EQ(rows()[0]["output"], "out [agent-local via openclaw]" + note);
}

TEST_F(RunOpenClawTest, BackgroundRunStartsAndRecords) {
  // Long enough for the process to be still running when the reply comes back in the usual case.
  fake_openclaw("sleep 0.2");
  auto reply = call(R"({"agent":"openclaw","input":"bg","background":true})");
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  EXPECT_EQ(result["status"], "started");
  EXPECT_EQ(result["stdout"], "Background task started (agent-local via openclaw)");
  EXPECT_EQ(result["stderr"], "");
  // A background run outlives the call, so the cap on active runs does not count it afterwards.
  EXPECT_EQ(slots(), 0u);  // the slot is held only while the process starts
  // The run's end changes nothing of its row.
  ASSERT_TRUE(bin.wait_until_idle());
  auto listed = rows();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["status"], "started");
  EXPECT_TRUE(listed[0]["endedAt"].is_null());
  std::string output = listed[0]["output"];
  // The row keeps the process id and the strategy in place of output, since a background run's own
  // output is not collected there.
  EXPECT_EQ(output.rfind("pid:", 0), 0u);
  EXPECT_NE(output.find(" [agent-local via openclaw]"), std::string::npos);
  auto calls = bin.calls("openclaw");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][11], "180");  // 600000 ms asked, held to the default maximum

  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  // One byte over the limit is enough to cause a cut.
  reply =
      call(R"({"agent":"openclaw","input":")" + std::string(513, 'x') + R"(","background":true})");
  ASSERT_TRUE(reply);
  // For a background run the reply marks the cut with a short suffix instead of the long note.
  EXPECT_EQ(Json::parse(*reply)["stdout"],
            "Background task started (agent-local via openclaw) [input truncated]");
  // The fake must be done before its folder goes away with the test.
  EXPECT_TRUE(bin.wait_until_idle());
}

TEST_F(RunOpenClawTest, FailuresLeaveNoRow) {
  struct Case {
    const char* args;
    const char* error;
  };
  // The first three are refused by the agent checks: a missing permission, a disabled agent and an
  // unknown name. The last two pass those checks and fail at launch, since this test puts no
  // candidate on PATH; waited and background runs word that error differently.
  const Case cases[] = {
      {R"({"agent":"summarizer","input":"x","background":false})",
       "AGENT_PERMISSION_DENIED: summarizer missing filesystem"},
      {R"({"agent":"devin","input":"x","background":true})", "AGENT_DISABLED: devin"},
      {R"({"agent":"nobody","input":"x","background":false})", "AGENT_NOT_REGISTERED: nobody"},
      {R"({"agent":"main","input":"x","background":false})",
       "Unable to execute OpenClaw with available launch strategies. "},
      {R"({"agent":"main","input":"x","background":true})",
       "Unable to start OpenClaw background run. "},
  };
  for (const auto& c : cases) {
    auto reply = call(c.args);
    ASSERT_FALSE(reply) << c.args;
    EXPECT_EQ(reply.error(), c.error);
    // A slot taken before the failure has to be given back, or failed calls would use up the cap.
    EXPECT_EQ(slots(), 0u);
  }
  env.set("VESK_AGENT_MAX_CONCURRENT_RUNS", "1");
  {
    // Takes the only slot directly, so the call is refused without a slow run having to be kept
    // alive.
    auto held = acquire_agent_run_guard(*state);
    EXPECT_EQ(call(R"({"agent":"main","input":"x","background":false})").error(),
              "AGENT_CONCURRENCY_LIMIT: 1 active runs (cap 1). Wait for completion and retry.");
  }
  // Read before the state is locked again, because listing is refused while it is locked.
  EXPECT_EQ(rows().size(), 0u);
  **state->locked.lock() = true;
  EXPECT_EQ(call(R"({"agent":"main","input":"x","background":false})").error(), "App is locked");
}

TEST_F(OpenClawTest, HealthReport) {
  auto empty = agent_health();
  // With nothing installed and no server, the report is still complete: each part carries a hint,
  // and the missing version is null instead of being left out. The text comparison also fixes the
  // key names and their order.
  EXPECT_EQ(encode(empty).dump(),
            R"({"openclaw":{"available":false,"version":null,"hint":"OpenClaw not found. )"
            R"(Install it or set OPENCLAW_BIN, or keep npx available."},)"
            R"("ollama":{"available":false,"baseUrl":"http://127.0.0.1:9","models":[],)"
            R"("hint":"Ollama unavailable or no models found. Start Ollama and pull models."}})");

  bin.add("npx", "exit 3");
  env.set("OPENCLAW_BIN", (scratch.path() / "missing").string());
  auto failing = agent_health();
  ASSERT_TRUE(failing.openclaw.hint);
  // Finding the text at position 0 is a test for the beginning only, because the rest of a spawn
  // error depends on the system.
  EXPECT_EQ(
      failing.openclaw.hint->rfind("OpenClaw probe failed for all launch strategies: "
                                   "OPENCLAW_BIN=" +
                                       (scratch.path() / "missing").string() + " spawn error: ",
                                   0),
      0u)
      << *failing.openclaw.hint;
  // Reasons are joined with " | " in the order in which the candidates were tried.
  EXPECT_NE(failing.openclaw.hint->find(" | npx openclaw exited 3"), std::string::npos);

  fake_openclaw("echo '  2026.1.5  '");
  vesk::testing::LoopbackServer llm;
  llm.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"models":[{"name":"llama3:8b"}]})", "application/json");
  });
  llm.start();
  // The trailing slash is deliberate: the request must still reach /api/tags, the one path this
  // server knows, while the report repeats the address as set.
  env.set("OLLAMA_BASE_URL", llm.url() + "/");
  auto healthy = agent_health();
  EXPECT_TRUE(healthy.openclaw.available);
  EXPECT_EQ(healthy.openclaw.version, "2026.1.5 (openclaw)");
  // OPENCLAW_BIN still names a missing file and is tried first, but a later success leaves no hint
  // behind.
  EXPECT_FALSE(healthy.openclaw.hint);
  auto probe = bin.calls("openclaw");
  // The probe calls the tool once, with --version alone, so checking health does not start an
  // agent.
  ASSERT_EQ(probe.size(), 1u);
  EXPECT_EQ(probe[0], (std::vector<std::string>{"--version"}));
  EXPECT_TRUE(healthy.ollama.available);
  EXPECT_EQ(healthy.ollama.base_url, llm.url() + "/");  // reported with its slash
  EXPECT_EQ(healthy.ollama.models, (std::vector<std::string>{"llama3:8b"}));

  // A version printed on standard error only still counts.
  env.unset("OPENCLAW_BIN");
  // Replaces the earlier fake. With OPENCLAW_BIN cleared, this script is the first candidate, and
  // its version has to be picked up although standard output is empty.
  bin.add("openclaw", "echo v9 >&2");
  EXPECT_EQ(agent_health().openclaw.version, "v9 (openclaw)");
}

}  // namespace
}  // namespace vesk
