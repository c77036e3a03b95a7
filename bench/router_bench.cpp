// What the command path itself costs for a trivial command, apart from any command's own
// work, in microseconds per call:
//  - the router on a real table entry that decodes its argument and answers at once (a
//    gated command while locked: lookup, decode, gate, error reply);
//  - the argument glue alone (two keys decoded, a record result serialised);
//  - the router plus the shell's reply text, and a round trip through the command worker
//    (the thread hop to the worker and back, as every page call makes it).
//
//   build/vesk-router-bench

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "commands/router.h"
#include "shell/command_worker.h"
#include "shell/page_api.h"

namespace vesk {
namespace {

struct Echo {
  std::string chat_id;
  std::uint64_t limit = 0;
};
inline constexpr auto fields_of(const Echo*) {
  return std::tuple{field("chatId", &Echo::chat_id), field("limit", &Echo::limit)};
}

// An AppState over a folder that no command of these benchmarks touches.
AppState bench_state() {
  auto dir = std::filesystem::temp_directory_path() / "vesk-router-bench";
  return AppState(AppPaths{dir, dir / "vesk.db", dir / "attachments", dir / "audit.log"}, false);
}

const EventSink kNoEvents = [](std::string_view, const std::string&) {};

void BM_RouterGatedCommandWhileLocked(benchmark::State& s) {
  AppState state = bench_state();
  Json args = {{"chatId", "3f1c2a9e-0000-4000-8000-000000000000"}};
  for (auto _ : s) benchmark::DoNotOptimize(command_router(state, kNoEvents, "list_messages", args));
}
BENCHMARK(BM_RouterGatedCommandWhileLocked)->Unit(benchmark::kMicrosecond);

void BM_RouterUnknownName(benchmark::State& s) {
  AppState state = bench_state();
  Json args = Json::object();
  for (auto _ : s) benchmark::DoNotOptimize(command_router(state, kNoEvents, "no_such", args));
}
BENCHMARK(BM_RouterUnknownName)->Unit(benchmark::kMicrosecond);

void BM_GlueDecodeAndSerialise(benchmark::State& s) {
  AppState state = bench_state();
  Command echo = make_command("echo", Gate::Open, {"chatId", "limit"},
                              [](CommandContext&, std::string chat_id, std::uint64_t limit) {
                                return Echo{std::move(chat_id), limit};
                              });
  CommandContext ctx{state, kNoEvents};
  Json args = {{"chatId", "3f1c2a9e-0000-4000-8000-000000000000"}, {"limit", 50}};
  for (auto _ : s) benchmark::DoNotOptimize(echo.handler(ctx, args));
}
BENCHMARK(BM_GlueDecodeAndSerialise)->Unit(benchmark::kMicrosecond);

void BM_RouterAndPageReply(benchmark::State& s) {
  AppState state = bench_state();
  Json args = {{"chatId", "3f1c2a9e-0000-4000-8000-000000000000"}};
  for (auto _ : s) {
    auto reply = command_router(state, kNoEvents, "list_messages", args);
    benchmark::DoNotOptimize(page_reply("list_messages", reply));
  }
}
BENCHMARK(BM_RouterAndPageReply)->Unit(benchmark::kMicrosecond);

void BM_WorkerRoundTrip(benchmark::State& s) {
  AppState state = bench_state();
  std::mutex m;
  std::condition_variable cv;
  std::uint64_t answered = 0;
  CommandWorker worker(
      [&state](std::string_view name, const Json& args, const EventSink& events) {
        return command_router(state, events, name, args);
      },
      [&](WorkerOutput out) {
        std::lock_guard lock(m);
        answered = out.request_id;
        cv.notify_one();
      });
  Json args = {{"chatId", "3f1c2a9e-0000-4000-8000-000000000000"}};
  std::uint64_t id = 0;
  for (auto _ : s) {
    worker.submit(++id, "list_messages", args);
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return answered == id; });
  }
}
BENCHMARK(BM_WorkerRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
