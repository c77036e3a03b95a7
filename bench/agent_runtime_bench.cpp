// The cost the agent runtimes add around their outside peers: a waited child process run
// through the runner against bare posix_spawn + waitpid, and a loopback HTTP request.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "../tests/support/loopback_server.h"
#include "platform/http.h"
#include "platform/process.h"

// Times three kinds of work: a child run by run_process, the same child started with bare
// posix_spawn, and an HTTP GET answered on the loopback address. Each benchmark prepares its
// arguments or server before its loop, so the loop holds only the call under test and its check.
// All three report wall time, because waiting for a child or a socket uses almost no CPU time in
// the calling thread.
extern char** environ;

namespace {

void BM_RunProcessTrue(benchmark::State& state) {
  ::setenv("VESK_STANDINS_DIR", "", 1);
  vesk::ProcessOptions options;
  options.argv = {"/bin/true"};
  for (auto _ : state) {
    auto result = vesk::run_process(options);
    if (!result || !result->success()) state.SkipWithError("run_process failed");
  }
}
BENCHMARK(BM_RunProcessTrue)->UseRealTime();

void BM_PosixSpawnTrue(benchmark::State& state) {
  // posix_spawn takes an array of non-const char pointers ended by a null, so the name is kept in
  // a writable array.
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    // A failed spawn must leave the loop before the wait: waitpid with a pid of -1 would wait for
    // whichever child the process has.
    if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) {
      state.SkipWithError("posix_spawn failed");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_PosixSpawnTrue)->UseRealTime();

void BM_HttpLoopbackGet(benchmark::State& state) {
  ::setenv("no_proxy", "127.0.0.1", 1);
  vesk::testing::LoopbackServer server;
  server.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"models":[{"name":"llama"}]})", "application/json");
  });
  server.start();
  vesk::HttpRequest request;
  request.url = server.url() + "/api/tags";
  for (auto _ : state) {
    auto response = vesk::http_request(request);
    if (!response || response->status != 200) state.SkipWithError("request failed");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HttpLoopbackGet)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
