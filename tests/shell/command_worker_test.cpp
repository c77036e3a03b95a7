/*
 * Drives a worker that runs submitted commands on another thread and hands events and replies to a
 * callback. Each test supplies the function that plays the commands and a callback that stores the
 * output in an Inbox, which both sides reach under its mutex. Promises mark or hold a point inside
 * a command, so a test can submit, stop or destroy the worker while that command is known to be
 * running. The state the callbacks capture is declared before the worker, because commands may use
 * it until the worker is gone.
 */
#include "shell/command_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace vesk {
namespace {

using namespace std::chrono_literals;

// Collects what the worker posts, as the shell's main loop would receive it.
struct Inbox {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WorkerOutput> outputs;

  void post(WorkerOutput out) {
    std::lock_guard lock(mutex);
    outputs.push_back(std::move(out));
    changed.notify_all();
  }
  // Waits for n replies, not n outputs. As a command's events come before its reply, they are in
  // the list by then too. After ten seconds it returns whatever has arrived, so a caller must
  // check the contents.
  std::vector<WorkerOutput> wait_replies(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, 10s, [&] {
      std::size_t replies = 0;
      // The comparison adds 1 for a reply and 0 for an event.
      for (const auto& o : outputs) replies += o.kind == WorkerOutput::Kind::Reply;
      return replies >= n;
    });
    return outputs;
  }
};

TEST(CommandWorkerTest, RunsOneAtATimeInArrivalOrderWithEventsBeforeTheReply) {
  Inbox inbox;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  std::thread::id main_thread = std::this_thread::get_id();
  std::atomic<bool> ran_on_main{false};
  // The first command runs until the test lets it go.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first_done{false};
  CommandWorker worker(
      [&](std::string_view name, const Json& args,
          const EventSink& events) -> std::optional<CommandReply> {
        // fetch_add gives the count before the increment, so anything but 0 means another command
        // was still inside.
        if (running.fetch_add(1) != 0) overlapped = true;
        if (std::this_thread::get_id() == main_thread) ran_on_main = true;
        // Missing keys fall back to false and 0, so "c", sent with an empty object, neither waits
        // nor raises events.
        if (args.value("hold", false)) {
          released.wait_for(30s);
          first_done = true;
        }
        for (int i = 0; i < args.value("events", 0); ++i)
          events("vesk://agent-stream", "{\"n\":" + std::to_string(i) + "}");
        running.fetch_sub(1);
        return CommandReply("\"" + std::string(name) + "\"");
      },
      [&](WorkerOutput out) { inbox.post(std::move(out)); });

  // The first command is still running: later ones must wait their turn, and submitting must
  // not wait for it (the window never waits on a command).
  worker.submit(1, "a", Json{{"hold", true}, {"events", 2}});
  worker.submit(2, "b", Json{{"events", 1}});
  worker.submit(3, "c", Json::object());
  // The command sets this flag only after its release, which has not happened yet. Had submit run
  // or awaited the command, the flag would already be true.
  EXPECT_FALSE(first_done);
  release.set_value();

  auto out = inbox.wait_replies(3);
  std::vector<std::pair<std::uint64_t, std::string>> seen;
  for (const auto& o : out)
    seen.emplace_back(o.request_id,
                      o.kind == WorkerOutput::Kind::Event ? "event " + o.json : "reply " + o.json);
  // Events carry the id of the command that raised them. Request 1 asked for two events, so it
  // fills three places before request 2 begins.
  EXPECT_EQ(seen, (std::vector<std::pair<std::uint64_t, std::string>>{
                      {1, "event {\"n\":0}"},
                      {1, "event {\"n\":1}"},
                      {1, "reply {\"ok\":true,\"value\":\"a\"}"},
                      {2, "event {\"n\":0}"},
                      {2, "reply {\"ok\":true,\"value\":\"b\"}"},
                      {3, "reply {\"ok\":true,\"value\":\"c\"}"},
                  }));
  EXPECT_FALSE(overlapped);
  EXPECT_FALSE(ran_on_main);
  EXPECT_EQ(out[0].event, "vesk://agent-stream");
}

TEST(CommandWorkerTest, FailuresAnswerTheirOwnCallAndTheNextStillRuns) {
  Inbox inbox;
  CommandWorker worker(
      [](std::string_view name, const Json&, const EventSink&) -> std::optional<CommandReply> {
        // A command can fail in three ways, and each becomes the same JSON shape: nullopt means an
        // unknown name, an exception gives its own text, and an unexpected value gives its string
        // unchanged.
        if (name == "unknown") return std::nullopt;
        if (name == "throws") throw std::runtime_error("disk on fire");
        if (name == "fails") return CommandReply(std::unexpected(std::string("App is locked")));
        return CommandReply("null");
      },
      [&](WorkerOutput out) { inbox.post(std::move(out)); });
  for (std::uint64_t id = 1; const char* name : {"unknown", "throws", "fails", "ok"})
    worker.submit(id++, name, Json::object());
  // Failed commands count as replies too, so four are expected from four submissions.
  auto out = inbox.wait_replies(4);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].json, R"({"ok":false,"error":"Command unknown not found"})");
  EXPECT_EQ(out[1].json, R"({"ok":false,"error":"disk on fire"})");
  EXPECT_EQ(out[2].json, R"({"ok":false,"error":"App is locked"})");
  EXPECT_EQ(out[3].json, R"({"ok":true,"value":null})");
}

TEST(CommandWorkerTest, StoppingDropsWhatHasNotStartedAndWaitsForTheRunningCommand) {
  Inbox inbox;
  std::promise<void> entered;
  std::atomic<int> runs{0};
  std::atomic<bool> finished{false};
  {
    CommandWorker worker(
        [&](std::string_view, const Json&, const EventSink&) -> std::optional<CommandReply> {
          // Only the first run may fulfil the promise, since a second set_value would throw. The
          // pause keeps the command busy while the worker is being destroyed.
          if (runs.fetch_add(1) == 0) {
            entered.set_value();
            std::this_thread::sleep_for(100ms);
            finished = true;
          }
          return CommandReply("null");
        },
        [&](WorkerOutput out) { inbox.post(std::move(out)); });
    worker.submit(1, "slow", Json::object());
    worker.submit(2, "dropped", Json::object());
    // Without this wait the worker could be destroyed before "slow" starts, and that command would
    // be dropped as well. Leaving the scope must then block until it finishes, which the flag
    // below confirms.
    entered.get_future().wait();
  }
  EXPECT_TRUE(finished);
  EXPECT_EQ(runs, 1);
}

// Quitting must not wait for a command that never ends (a child holding its pipes, a git
// on a FIFO): the worker stops at once, the command's thread is left to finish, and what it
// produces afterwards goes nowhere.
TEST(CommandWorkerTest, StopLeavesAHungCommandRunningAndPostsNothingOfItAfterwards) {
  Inbox inbox;
  std::promise<void> entered, release, finished;
  auto released = release.get_future().share();
  std::atomic<int> runs{0};
  {
    CommandWorker worker(
        [&, released](std::string_view, const Json&,
                      const EventSink& events) -> std::optional<CommandReply> {
          ++runs;
          // Raised before the test is told that the command has begun, so this event precedes the
          // stop and is the one output expected.
          events("vesk://before", "{}");
          entered.set_value();
          released.wait();
          events("vesk://after", "{}");
          finished.set_value();
          return CommandReply("null");
        },
        [&](WorkerOutput out) { inbox.post(std::move(out)); });
    worker.submit(1, "hangs", Json::object());
    worker.submit(2, "never", Json::object());
    entered.get_future().wait();
    // False says that a command is still running. The queued second command and the one submitted
    // afterwards must both never start.
    EXPECT_FALSE(worker.stop_unless_busy());
    worker.submit(3, "after stop", Json::object());
  }
  // Comes only after the worker is destroyed. A destructor that waited for the command would hang
  // here, because nothing else releases it.
  release.set_value();
  // By now the command has raised its second event, so finding a single output shows that the
  // event was discarded and not merely late.
  finished.get_future().wait();
  EXPECT_EQ(runs, 1);
  std::lock_guard lock(inbox.mutex);
  ASSERT_EQ(inbox.outputs.size(), 1u);
  EXPECT_EQ(inbox.outputs[0].event, "vesk://before");
}

TEST(CommandWorkerTest, StopWithNothingRunningEndsTheThread) {
  Inbox inbox;
  std::atomic<int> runs{0};
  CommandWorker worker(
      [&](std::string_view, const Json&, const EventSink&) -> std::optional<CommandReply> {
        ++runs;
        return CommandReply("null");
      },
      [&](WorkerOutput out) { inbox.post(std::move(out)); });
  worker.submit(1, "quick", Json::object());
  inbox.wait_replies(1);
  // True says that nothing was running and the worker has stopped, so the later submission is
  // ignored and the count can be read without waiting.
  EXPECT_TRUE(worker.stop_unless_busy());
  worker.submit(2, "after stop", Json::object());
  EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace vesk
