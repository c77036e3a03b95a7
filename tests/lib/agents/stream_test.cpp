/*
 * Tests the line splitter StreamLines by itself, then whole run_orchestrated_agent_stream calls
 * against a loopback LLM server and a fake openclaw. A scripted reply travels from the server
 * through the command to the event sink, and tests compare the emitted chunks, the returned
 * result, the stored run row and the audit line. When a stream fails or yields no text, the fake
 * tool is the fallback, and its recorded calls show whether it was used. Server thread and sink
 * share the script and the recorded events under one mutex, so replies must be set before a run
 * starts.
 */
#include "lib/agents/stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "commands/router.h"
#include "lib/digests.h"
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
using vesk::testing::LoopbackServer;
using vesk::testing::TempHome;
using Texts = std::vector<std::string>;

// Both notes come on top of the byte limit: with a limit of 1024, the kept output is up to 1024
// bytes followed by this text.
const std::string kOutputNote = "\n\n[output truncated by runtime safety limit]";
const std::string kInputNote = "\n\n[input truncated by runtime safety limit]";

// One line of the server's stream. A line with done set may still carry text, which counts. The
// dump rejects invalid UTF-8, so the case for bad bytes has to write its line by hand.
std::string piece(const std::string& text, bool done = false) {
  return Json{{"model", "m"}, {"response", text}, {"done", done}}.dump() + "\n";
}
std::string done_line() {
  return R"({"model":"m","response":"","done":true})"
         "\n";
}

TEST(StreamLines, SplitsPiecesOfAnySize) {
  std::vector<std::pair<std::string, bool>> got;
  auto keep = [&](std::string_view line, bool too_long) {
    got.emplace_back(std::string(line), too_long);
    return true;
  };
  // With a limit of 8, "ab" and "c" join into one line, "\r\n" loses its carriage return and the
  // empty part adds nothing. "12345678" plus "9" makes nine bytes, so that line is reported once,
  // as empty text with the flag set, and "xy" after it is read normally.
  StreamLines lines(8);
  for (std::string_view part : {"ab", "c\nde\r\n", "", "\n12345678", "9\nxy\nlast"})
    lines.feed(part, keep);
  // "last" has no line end, so it is held back until finish hands it over.
  lines.finish(keep);
  EXPECT_EQ(
      got,
      (std::vector<std::pair<std::string, bool>>{
          {"abc", false}, {"de", false}, {"", false}, {"", true}, {"xy", false}, {"last", false}}));
  // A false from the reader stops the split at once.
  got.clear();
  StreamLines stop;
  EXPECT_FALSE(stop.feed("a\nb\nc\n", [&](std::string_view line, bool) {
    got.emplace_back(std::string(line), false);
    return line != "b";
  }));
  // "b" was already delivered when the reader refused it; "c" was not. The refusal is also what
  // feed returns.
  EXPECT_EQ(got.size(), 2u);
}

// A scripted LLM server (one reply per streaming request, the last one repeated), a fake
// OpenClaw, and a sink that records every event.
class StreamRunTest : public ::testing::Test {
 protected:
  // The default is a 200 stream without pieces. A status outside 200 to 299, or a non-empty plain,
  // makes the server send plain as an ordinary body instead.
  struct Reply {
    int status = 200;
    Texts pieces;        // written one by one, each flushed
    bool abort = false;  // the connection drops after the pieces
    std::string plain;   // the body of a reply that is not a stream
  };
  static Reply streamed(Texts pieces) { return Reply{200, std::move(pieces), false, ""}; }
  static Reply dropped(Texts pieces) { return Reply{200, std::move(pieces), true, ""}; }
  static Reply answered(int status, std::string body) {
    return Reply{status, {}, false, std::move(body)};
  }

  void SetUp() override {
    vesk::testing::link_basic_tools(tools);
    env.set("PATH", bin.dir().string() + ":" + tools.string());
    env.set("VESK_STANDINS_DIR", "");
    // Cleared so that the built-in limits apply unless a test sets its own, whatever the
    // developer's shell exports.
    for (const char* name :
         {"OPENCLAW_BIN", "VESK_OPENCLAW_PROFILE", "VESK_AGENT_MAX_RETRIES",
          "VESK_AGENT_MAX_INPUT_BYTES", "VESK_AGENT_MAX_OUTPUT_BYTES", "VESK_AGENT_TIMEOUT_MIN_MS",
          "VESK_AGENT_TIMEOUT_MAX_MS", "VESK_AGENT_MAX_CONCURRENT_RUNS"})
      env.unset(name);
    // Keeps requests to the loopback server from going to a proxy configured on the machine.
    env.set("no_proxy", "127.0.0.1,localhost");
    env.set("NO_PROXY", "127.0.0.1,localhost");
    llm.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"models":[{"name":"llama"},{"name":"qwen3-coder:30b"}]})",
                      "application/json");
    });
    llm.server.Post("/api/generate", [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply;
      {
        // The handler runs on a server thread while the test thread fills the script, so the
        // request is noted and the reply copied under the lock, which is released before any
        // streaming.
        std::lock_guard<std::mutex> hold(mutex);
        bodies.push_back(req.body);
        // The index stops at the last reply: with two scripted replies, the third request takes
        // min(2, 1) = 1, the second reply again. An empty script gives an empty stream.
        reply = replies.empty() ? Reply{} : replies[std::min(next_reply++, replies.size() - 1)];
      }
      res.status = reply.status;
      if (reply.status < 200 || reply.status > 299 || !reply.plain.empty()) {
        res.set_content(reply.plain, "text/plain");
        return;
      }
      // The reply is captured by value because the provider is called after this handler has
      // returned.
      res.set_chunked_content_provider(
          "application/x-ndjson", [this, reply](std::size_t, httplib::DataSink& sink) {
            for (const auto& p : reply.pieces) {
              // The marker is not sent. It holds the stream until the sink has recorded an event,
              // for at most 20 seconds; a timeout is only noted, so the stream still ends and the
              // test can report it.
              if (p == kWaitForFirstChunk) {
                std::unique_lock<std::mutex> hold(mutex);
                if (!seen.wait_for(hold, 20s, [this] { return !recorded.empty(); }))
                  waited_in_vain = true;
                continue;
              }
              if (!sink.write(p.data(), p.size())) return false;
            }
            // Returning false without sink.done() leaves out the final chunk, so the client sees a
            // broken transfer and not a normal end.
            if (reply.abort) return false;
            sink.done();
            return true;
          });
    });
    llm.start();
    env.set("OLLAMA_BASE_URL", llm.url());
    **state->locked.lock() = false;
  }

  // The fake tool: `body` runs with $n set to the number of earlier calls.
  void fake_openclaw(const std::string& body) {
    // Each call of the fake is a new process, so the count lives in a file. It is read before
    // being raised, giving $n = 0 on the first call.
    auto counter = (scratch.path() / "count").string();
    bin.add_recording("openclaw", "n=$(cat '" + counter +
                                      "' 2>/dev/null || echo 0)\necho $(expr $n + 1) > '" +
                                      counter + "'\n" + body);
  }

  CommandReply run(const std::string& input, int retries, const std::string& chat = "chat-1",
                   const std::string& agent = "main") {
    // The 90 second timeout is out of the way of ordinary runs; the timeout case brings it down
    // through the two VESK_AGENT_TIMEOUT variables.
    Json args{{"streamId", "stream-7"}, {"chatId", chat},     {"agent", agent},    {"input", input},
              {"profile", "llama"},     {"retries", retries}, {"timeoutMs", 90000}};
    auto reply = command_router(*state, events, "run_orchestrated_agent_stream", args);
    EXPECT_TRUE(reply.has_value());
    EXPECT_EQ(**state->active_agent_runs.lock(), 0u);  // the slot is back on every way out
    return *reply;
  }
  // Empties the record as it reads, so each call returns only what was sent since the one before.
  std::vector<Json> taken_events() {
    std::lock_guard<std::mutex> hold(mutex);
    std::vector<Json> out;
    for (const auto& [name, payload] : recorded) {
      EXPECT_EQ(name, "vesk://agent-stream");
      out.push_back(Json::parse(payload));
    }
    recorded.clear();
    return out;
  }
  // Leaves out the closing event, whose chunk is empty, so a list here holds text pieces and notes
  // only.
  static Texts chunks_of(const std::vector<Json>& list) {
    Texts out;
    for (const auto& e : list)
      if (!e["done"].get<bool>()) out.push_back(e["chunk"]);
    return out;
  }
  // Tests take row 0 as the run just finished. The two dereferences unwrap the router's outer
  // answer and then the reply text.
  Json rows() {
    return Json::parse(**command_router(*state, events, "list_agent_runs", {{"limit", 200}}));
  }
  std::size_t audit_count() {
    std::istringstream in(vesk::testing::read_text(state->audit_log_path));
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) n += !line.empty();
    return n;
  }

  static inline const std::string kWaitForFirstChunk = "<wait for the first chunk>";
  FakeBin bin;
  TempHome scratch;
  fs::path tools = scratch.path() / "tools";
  EnvOverrides env;
  LoopbackServer llm;
  // Held by the server handler and the sink around the script, the request bodies and the recorded
  // events.
  std::mutex mutex;
  std::condition_variable seen;
  std::vector<Reply> replies;
  std::size_t next_reply = 0;
  std::vector<std::string> bodies;
  bool waited_in_vain = false;
  std::vector<std::pair<std::string, std::string>> recorded;
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  // The lock is released before notifying, so a server thread waiting on the marker can take it at
  // once.
  EventSink events = [this](std::string_view name, const std::string& payload) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      recorded.emplace_back(std::string(name), payload);
    }
    seen.notify_all();
  };
};

TEST_F(StreamRunTest, EdgeCases) {
  const std::string big(10000, 'b');
  struct Case {
    const char* label;
    int retries;
    std::vector<Reply> replies;
    std::string openclaw;  // the fake's script; empty: no fake at all
    // Null leaves the default limit, which the "text past the limit" row shows to be 32768 bytes:
    // three pieces of 10000 and 2768 bytes of the fourth.
    const char* output_limit;
    const char* status;
    std::string output;  // stdout when completed, else stderr
    // Counts from 0 and names the try that gave text: "partial streams fail twice" fails on try 0
    // and completes on try 1. When the tries run out it is retries + 1, so one retry with an empty
    // tool reports 2.
    int attempt;
    // Chunks already sent are not taken back: the dropped "a" and "b" stay here though the output
    // is only "done". A piece that crosses the limit is replaced by the note, so the part of it
    // kept in the output appears in no chunk.
    Texts chunks;
    // Each failed or empty stream leads to one tool call within the same try, so two tries can
    // mean two calls.
    std::size_t tool_calls;
  };
  const Case cases[] = {
      {"a normal stream",
       1,
       {streamed({piece("He"), piece("llo"), piece(" world"), done_line()})},
       "echo unused",
       nullptr,
       "completed",
       "Hello world",
       0,
       {"He", "llo", " world"},
       0},
      {"line feeds only count as empty",
       0,
       {streamed({piece("\n"), piece("\n"), done_line()})},
       "printf 'claw out'",
       nullptr,
       "completed",
       "claw out",
       0,
       {"\n", "\n", "claw out"},
       1},
      {"no done line",
       0,
       {streamed({piece("part"), piece("ial")})},
       "echo unused",
       nullptr,
       "completed",
       "partial",
       0,
       {"part", "ial"},
       0},
      {"the last line without a line end",
       0,
       {streamed({piece("a"), R"({"response":"b","done":false})"})},
       "echo unused",
       nullptr,
       "completed",
       "ab",
       0,
       {"a", "b"},
       0},
      {"lines after done are not read",
       0,
       {streamed({piece("a"), piece("b", true), piece("c"), done_line()})},
       "echo unused",
       nullptr,
       "completed",
       "ab",
       0,
       {"a", "b"},
       0},
      {"blank, foreign and broken lines are skipped",
       0,
       {streamed({"\n", "  \t\n", "not json\n",
                  R"({"response":5})"
                  "\n",
                  R"({"response":"x","response":"y"})"
                  "\n",
                  "[1]\n", piece("ok"), done_line()})},
       "echo unused",
       nullptr,
       "completed",
       "ok",
       0,
       {"ok"},
       0},
      {"only an error line",
       0,
       {streamed({R"({"error":"model not found"})"
                  "\n"})},
       "printf 'claw out'",
       nullptr,
       "completed",
       "claw out",
       0,
       {"claw out"},
       1},
      {"404 then the tool fails",
       0,
       {answered(404, "no such model here")},
       "echo 'tool broke' >&2; exit 1",
       nullptr,
       "failed",
       "tool broke [agent-local via openclaw]",
       1,
       {},
       1},
      {"stream fails, the tool completes",
       2,
       {answered(500, "down")},
       "printf 'claw out'",
       nullptr,
       "completed",
       "claw out",
       0,
       {"claw out"},
       1},
      {"the tool completes empty every time",
       1,
       {answered(500, "down")},
       "printf '  \\n'",
       nullptr,
       "completed",
       "  \n",
       2,
       {},
       2},
      {"the tool times out",
       0,
       {answered(500, "down")},
       "sleep 5",
       nullptr,
       "timeout",
       "OpenClaw execution timed out [agent-local via openclaw]",
       0,
       {},
       1},
      {"partial streams fail twice",
       1,
       {dropped({piece("a")}), dropped({piece("b")})},
       "[ $n = 0 ] && exit 1; printf done",
       nullptr,
       "completed",
       "done",
       1,
       {"a", "b", "done"},
       2},
      {"a line that is not UTF-8 fails the phase",
       0,
       {streamed({piece("ok"), "{\"response\":\"\xff\"}\n", piece("never"), done_line()})},
       "printf 'claw out'",
       nullptr,
       "completed",
       "claw out",
       0,
       {"ok", "claw out"},
       1},
      {"a 20 KB line",
       0,
       {streamed({piece(std::string(20000, 'w')), done_line()})},
       "echo unused",
       nullptr,
       "completed",
       std::string(20000, 'w'),
       0,
       {std::string(20000, 'w')},
       0},
      {"text past the limit",
       0,
       {streamed({piece(big), piece(big), piece(big), piece(big), piece("later"), done_line()})},
       "echo unused",
       nullptr,
       "completed",
       std::string(30000, 'b') + big.substr(0, 2768) + kOutputNote,
       0,
       {big, big, big, kOutputNote},
       0},
      {"a limit of 100 is 1024",
       0,
       {streamed({piece(std::string(600, 'c')), piece(std::string(600, 'd')), done_line()})},
       "echo unused",
       "100",
       "completed",
       std::string(600, 'c') + std::string(424, 'd') + kOutputNote,
       0,
       {std::string(600, 'c'), kOutputNote},
       0},
  };
  for (const auto& c : cases) {
    {
      std::lock_guard<std::mutex> hold(mutex);
      replies = c.replies;
      next_reply = 0;
    }
    // Restarts $n at 0, which "partial streams fail twice" needs for its first call to fail.
    std::filesystem::remove(scratch.path() / "count");
    fs::remove(bin.dir() / "openclaw");
    if (!c.openclaw.empty()) fake_openclaw(c.openclaw);
    // The recorded calls add up over the rows, so only the difference belongs to this one.
    auto tool_calls = bin.calls("openclaw").size();
    c.output_limit ? env.set("VESK_AGENT_MAX_OUTPUT_BYTES", c.output_limit)
                   : env.unset("VESK_AGENT_MAX_OUTPUT_BYTES");
    bool times_out = std::string(c.status) == "timeout";
    if (times_out) {
      // Long enough for the fake to start and record its call on a loaded machine.
      env.set("VESK_AGENT_TIMEOUT_MIN_MS", "2000");
      // Minimum and maximum are equal, so the requested 90000 ms becomes exactly 2000, well under
      // the fake's five second sleep.
      env.set("VESK_AGENT_TIMEOUT_MAX_MS", "2000");
    } else {
      env.unset("VESK_AGENT_TIMEOUT_MIN_MS");
      env.unset("VESK_AGENT_TIMEOUT_MAX_MS");
    }

    auto reply = run("say hello", c.retries);
    ASSERT_TRUE(reply) << c.label << ": " << reply.error();
    auto result = Json::parse(*reply);
    bool completed = std::string(c.status) == "completed";
    EXPECT_EQ(result["status"], c.status) << c.label;
    // Compared inside EXPECT_TRUE so that a failure prints the label and not up to 32 KB of text.
    EXPECT_TRUE(result[completed ? "stdout" : "stderr"] == c.output) << c.label;
    EXPECT_EQ(result[completed ? "stderr" : "stdout"], "") << c.label;
    EXPECT_EQ(result["metadata"]["attempt"], c.attempt) << c.label;
    EXPECT_EQ(result["metadata"]["modelUsed"], "llama") << c.label;
    EXPECT_EQ(bin.calls("openclaw").size() - tool_calls, c.tool_calls) << c.label;

    auto list = taken_events();
    ASSERT_FALSE(list.empty()) << c.label;
    EXPECT_TRUE(chunks_of(list) == c.chunks) << c.label;
    // A run that returns a result ends with exactly this shape: done, no text, and an error that
    // is null on success or else the same text as stderr.
    const Json& last = list.back();
    EXPECT_EQ(last["done"], true) << c.label;
    EXPECT_EQ(last["chunk"], "") << c.label;
    EXPECT_TRUE(completed ? last["error"].is_null() : last["error"] == c.output) << c.label;
    for (const auto& e : list) {
      EXPECT_EQ(e["runId"], result["runId"]) << c.label;
      EXPECT_EQ(e["streamId"], "stream-7") << c.label;
    }
    // The row has a single output column, which holds stdout for a completed run and the error
    // text for the others.
    auto row = rows()[0];
    EXPECT_EQ(row["id"], result["runId"]) << c.label;
    EXPECT_TRUE(row["output"] == c.output) << c.label;
    EXPECT_EQ(row["status"], c.status) << c.label;
  }
}

TEST_F(StreamRunTest, EventsRowAuditAndResult) {
  {
    std::lock_guard<std::mutex> hold(mutex);
    replies = {streamed({piece("Hi"), piece(" there"), done_line()})};
  }
  auto reply = run("debug this", 1, "no-such-chat");
  ASSERT_TRUE(reply) << reply.error();
  auto result = Json::parse(*reply);
  EXPECT_EQ(bodies.back(), R"({"model":"llama","prompt":"debug this","stream":true})");

  auto list = taken_events();
  // Two chunks and the closing event; the line with done set adds no chunk of its own.
  ASSERT_EQ(list.size(), 3u);
  std::vector<std::string> keys;
  for (const auto& [key, value] : list[0].items()) keys.push_back(key);
  // Json keeps insertion order, so this fixes the order of the keys as well as their names.
  EXPECT_EQ(keys, (Texts{"streamId", "chatId", "runId", "chunk", "done", "error", "profile",
                         "modelUsed"}));
  EXPECT_EQ(list[0].dump(), Json({{"streamId", "stream-7"},
                                  {"chatId", "no-such-chat"},
                                  {"runId", result["runId"]},
                                  {"chunk", "Hi"},
                                  {"done", false},
                                  {"error", nullptr},
                                  {"profile", "llama"},
                                  {"modelUsed", "llama"}})
                                .dump());
  EXPECT_EQ(list[2]["done"], true);

  EXPECT_EQ(result["stdout"], "Hi there");
  auto meta = result["metadata"];
  EXPECT_EQ(meta["profile"], "llama");
  // retryCount repeats the number requested, whereas attempt is the try that succeeded.
  EXPECT_EQ(meta["retryCount"], 1);
  EXPECT_EQ(meta["attempt"], 0);

  auto row = rows()[0];
  EXPECT_EQ(row["agentId"], "main");
  EXPECT_EQ(row["chatId"], "no-such-chat");  // no chat with that id needs to exist
  EXPECT_EQ(row["input"], "debug this");
  // Result and row must come from the same pair of clock readings, or the two durations could
  // differ by a millisecond.
  EXPECT_EQ(row["endedAt"].get<std::int64_t>() - row["startedAt"].get<std::int64_t>(),
            meta["durationMs"].get<std::int64_t>());

  // Plain nlohmann::json sorts its keys, unlike Json, and the audit hash is taken over that sorted
  // text. Using Json here would change the hash.
  nlohmann::json payload = {
      {"attempt", 0},          {"chatId", "no-such-chat"}, {"inputTruncated", false},
      {"modelUsed", "llama"},  {"profile", "llama"},       {"runId", result["runId"]},
      {"status", "completed"}, {"streamId", "stream-7"}};
  std::string log = vesk::testing::read_text(state->audit_log_path);
  // The log ends with a line feed, so the search starts one byte before it and finds the end of
  // the previous line. If there is only one line, npos + 1 wraps to 0 and the whole log is taken.
  auto line = Json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
  EXPECT_EQ(line["event"], "run_orchestrated_agent_stream");
  EXPECT_EQ(line["payloadHash"], hash_text(payload.dump()));
}

TEST_F(StreamRunTest, ChunksArriveWhileTheReplyIsStillComing) {
  // The server holds its reply after the first line until the sink has seen that chunk.
  {
    std::lock_guard<std::mutex> hold(mutex);
    replies = {streamed({piece("first"), kWaitForFirstChunk, piece(" second"), done_line()})};
  }
  auto reply = run("stream it", 0);
  ASSERT_TRUE(reply) << reply.error();
  // Had the chunks been kept back until the stream ended, the server would have waited its 20
  // seconds and set this flag.
  EXPECT_FALSE(waited_in_vain);
  EXPECT_EQ(Json::parse(*reply)["stdout"], "first second");
}

TEST_F(StreamRunTest, OutputIsCutOnceAcrossAMultiByteCharacter) {
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "1024");
  // "é" takes bytes 1024 and 1025: the cut falls before it, and the note comes once.
  {
    std::lock_guard<std::mutex> hold(mutex);
    replies = {streamed({piece(std::string(1023, 'a')), piece("\xc3\xa9tail"), done_line()})};
  }
  auto reply = run("x", 0);
  ASSERT_TRUE(reply) << reply.error();
  // 1023 bytes and not 1024, because half a character may not be kept.
  std::string expected = std::string(1023, 'a') + kOutputNote;
  EXPECT_TRUE(Json::parse(*reply)["stdout"] == expected);
  EXPECT_TRUE(rows()[0]["output"] == expected);
  // Nothing of the second piece fits, so its event carries only the note.
  EXPECT_EQ(chunks_of(taken_events()), (Texts{std::string(1023, 'a'), kOutputNote}));

  // With a cut input too, the input note would take the text past the limit and one note:
  // it is left off, and the output note is not cut into.
  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  // The script is unchanged and its last reply is repeated, so the model's text is the same as
  // before and only the input differs.
  reply = run(std::string(600, 'i'), 0);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(Json::parse(*reply)["stdout"] == expected);
  // The row keeps the input as cut, 512 bytes and the note, even though the output could not show
  // that note.
  EXPECT_EQ(rows()[0]["input"], std::string(512, 'i') + kInputNote);

  // A short stream keeps the input note.
  env.unset("VESK_AGENT_MAX_OUTPUT_BYTES");
  {
    std::lock_guard<std::mutex> hold(mutex);
    replies = {streamed({piece("short"), done_line()})};
  }
  reply = run(std::string(600, 'i'), 0);
  ASSERT_TRUE(reply) << reply.error();
  // Under the default limit there is room, so the reader learns from the output that the input was
  // shortened.
  EXPECT_EQ(Json::parse(*reply)["stdout"], "short" + kInputNote);
}

TEST_F(StreamRunTest, AnEndlessLineIsDroppedNotKept) {
  // A line past 16 MiB is thrown away as it comes and counts as not JSON.
  std::string endless(17u << 20, 'x');
  {
    std::lock_guard<std::mutex> hold(mutex);
    // The 17 MiB arrive without a line end and pass the 16 MiB bound; the lone "\n" closes that
    // line, so " after" is read as a fresh one.
    replies = {streamed({piece("before"), endless, "\n", piece(" after"), done_line()})};
  }
  // Present so that a stream wrongly given up would show as a recorded call.
  fake_openclaw("echo unused");
  auto reply = run("x", 0);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(Json::parse(*reply)["stdout"], "before after");
  EXPECT_EQ(bin.calls("openclaw").size(), 0u);
}

TEST_F(StreamRunTest, FailuresAsACommand) {
  // No tool at all: the fallback cannot start; chunks already sent stay, no last event.
  {
    std::lock_guard<std::mutex> hold(mutex);
    // The stream breaks after one chunk, which sends the run to a tool that does not exist.
    replies = {dropped({piece("a")})};
  }
  auto reply = run("x", 1);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Unable to execute OpenClaw with available launch strategies. ");
  auto list = taken_events();
  // A single "a" although one retry was allowed: a tool that cannot start ends the command at
  // once, without a second stream.
  EXPECT_EQ(chunks_of(list), (Texts{"a"}));
  for (const auto& e : list) EXPECT_EQ(e["done"], false);
  // A run that ends as a command error leaves no trace in the run list or the audit log, unlike
  // one with status failed, which has its row.
  EXPECT_EQ(rows().size(), 0u);
  EXPECT_EQ(audit_count(), 0u);

  // Refused before the stream: no request, no event, no row.
  auto requests = bodies.size();
  // Neither name is accepted for streaming, and run still checks that no slot stays taken after
  // the refusal.
  for (const char* agent : {"summarizer", "ghost"}) {
    reply = run("x", 0, "chat-1", agent);
    ASSERT_FALSE(reply) << agent;
  }
  **state->locked.lock() = true;
  EXPECT_EQ(run("x", 0).error(), "App is locked");
  // The count from before the refusals is unchanged, so the agent and lock checks both come ahead
  // of any request to the server.
  EXPECT_EQ(bodies.size(), requests);
  EXPECT_TRUE(taken_events().empty());
  **state->locked.lock() = false;
  EXPECT_EQ(rows().size(), 0u);
}

}  // namespace
}  // namespace vesk
