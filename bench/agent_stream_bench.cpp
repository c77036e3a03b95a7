// The streaming orchestrated run against its floor: 20,000 short lines through the whole run
// into a counting sink, beside the same body read with http_stream and only split into
// lines (the ratio's goal is at most 1.5); the time from the server writing a line to its
// event; and the peak resident memory of a 1 MB and a 100 MB stream past the output limit,
// each in a child process of its own (the ratio's goal is at most 1.2).

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "../tests/support/loopback_server.h"
#include "lib/agents/stream.h"
#include "lib/db.h"
#include "platform/http.h"

namespace {

using namespace vesk;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kLines = 20000;

std::string line_of(const std::string& text, bool done) {
  return "{\"model\":\"llama\",\"response\":" + Json(text).dump() +
         ",\"done\":" + (done ? "true" : "false") + "}\n";
}

// A data directory and an unlocked state of its own, removed at the end.
struct World {
  fs::path dir;
  std::unique_ptr<AppState> state;
  World() {
    std::string pattern = (fs::temp_directory_path() / "vesk-stream-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    AppPaths paths{dir, dir / "vesk.db", dir / "attachments", dir / "audit.log"};
    fs::create_directories(paths.attachments_dir);
    std::ofstream(paths.audit_log_path).close();
    if (!migrate(paths.db_path)) std::abort();
    state = std::make_unique<AppState>(paths, false);
    **state->locked.lock() = false;
  }
  ~World() { fs::remove_all(dir); }
};

void quiet_environment() {
  ::setenv("no_proxy", "127.0.0.1,localhost", 1);
  ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
  ::setenv("VESK_STANDINS_DIR", "", 1);
  // No tool may run: the stream never falls back here.
  ::setenv("PATH", "/nonexistent", 1);
}

// An LLM server whose reply is `lines` lines, each written as a piece of its own (as a real
// server streams), or `per_write` lines at a time.
struct StreamServer {
  testing::LoopbackServer server;
  std::string piece_text = "tok ";
  int lines = kLines;
  int per_write = 1;
  StreamServer() {
    server.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"models":[{"name":"llama"}]})", "application/json");
    });
    server.server.Post("/api/generate", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/x-ndjson",
                                       [this](std::size_t, httplib::DataSink& sink) {
                                         std::string one = line_of(piece_text, false);
                                         std::string block;
                                         for (int i = 0; i < per_write; ++i) block += one;
                                         for (int i = 0; i < lines; i += per_write)
                                           if (!sink.write(block.data(), block.size()))
                                             return false;
                                         std::string done = line_of("", true);
                                         sink.write(done.data(), done.size());
                                         sink.done();
                                         return true;
                                       });
    });
    server.start();
    ::setenv("OLLAMA_BASE_URL", server.url().c_str(), 1);
  }
};

double g_run_ns = 0, g_split_ns = 0;

void BM_StreamRun(benchmark::State& state) {
  quiet_environment();
  StreamServer server;
  World world;
  std::size_t events = 0;
  EventSink sink = [&](std::string_view, const std::string&) { ++events; };
  for (auto _ : state) {
    auto result = run_orchestrated_agent_stream(*world.state, sink, "s", "c", "main", "go", "llama",
                                                0, 180000);
    if (!result || result->status != "completed") state.SkipWithError("the run failed");
  }
  state.counters["events"] = static_cast<double>(events) / std::max<double>(state.iterations(), 1);
}

void BM_SplitOnly(benchmark::State& state) {
  quiet_environment();
  StreamServer server;
  HttpRequest request;
  request.method = "POST";
  request.url = server.server.url() + "/api/generate";
  request.body = R"({"model":"llama","prompt":"go","stream":true})";
  request.read_buffer_bytes = 8192;
  std::size_t lines = 0;
  for (auto _ : state) {
    StreamLines splitter;
    auto count = [&](std::string_view, bool) {
      ++lines;
      return true;
    };
    auto status = http_stream(request, [&](std::string_view piece) {
      splitter.feed(piece, count);
      return true;
    });
    splitter.finish(count);
    if (!status) state.SkipWithError("the request failed");
  }
  state.counters["lines"] = static_cast<double>(lines) / std::max<double>(state.iterations(), 1);
}

// Reports each benchmark's mean wall time per iteration, and keeps the two for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1e6
                                               : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                          : 1.0);
      std::string name = run.benchmark_name();
      if (name.rfind("BM_StreamRun", 0) == 0) g_run_ns = ns;
      if (name.rfind("BM_SplitOnly", 0) == 0) g_split_ns = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// The time from the server writing a line to its event, one line at a time: the server
// writes its clock reading and waits until the sink has taken it.
double median_line_to_event_us() {
  quiet_environment();
  World world;
  testing::LoopbackServer server;
  std::mutex mutex;
  std::condition_variable taken;
  int seen = 0;
  std::vector<double> delays;
  constexpr int kSamples = 200;
  server.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"models":[{"name":"llama"}]})", "application/json");
  });
  server.server.Post("/api/generate", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/x-ndjson", [&](std::size_t,
                                                                 httplib::DataSink& sink) {
      for (int i = 0; i < kSamples; ++i) {
        auto now =
            std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
                .count();
        std::string line = line_of(std::to_string(now) + " ", false);
        sink.write(line.data(), line.size());
        std::unique_lock hold(mutex);
        taken.wait_for(hold, std::chrono::seconds(5), [&] { return seen > i; });
      }
      std::string done = line_of("", true);
      sink.write(done.data(), done.size());
      sink.done();
      return true;
    });
  });
  server.start();
  ::setenv("OLLAMA_BASE_URL", server.url().c_str(), 1);
  EventSink sink = [&](std::string_view, const std::string& payload) {
    auto at = Clock::now();
    auto event = Json::parse(payload);
    if (event["done"].get<bool>()) return;
    auto sent = std::stoll(event["chunk"].get<std::string>());
    {
      std::lock_guard hold(mutex);
      delays.push_back(std::chrono::duration<double, std::micro>(at.time_since_epoch() -
                                                                 std::chrono::nanoseconds(sent))
                           .count());
      ++seen;
    }
    taken.notify_all();
  };
  auto result =
      run_orchestrated_agent_stream(*world.state, sink, "s", "c", "main", "go", "llama", 0, 180000);
  if (!result || delays.empty()) return -1;
  std::sort(delays.begin(), delays.end());
  return delays[delays.size() / 2];
}

// Peak resident memory (KiB) of a child that runs one stream of about `bytes` bytes, whose
// text passes the output limit early on.
long peak_rss_kib(std::size_t bytes) {
  std::fflush(stdout);
  pid_t pid = ::fork();
  if (pid == 0) {
    quiet_environment();
    StreamServer server;
    server.piece_text = std::string(100, 'x');
    std::size_t line_size = line_of(server.piece_text, false).size();
    server.per_write = 100;
    server.lines = static_cast<int>(bytes / line_size / 100 * 100);
    World world;
    EventSink sink = [](std::string_view, const std::string&) {};
    auto result = run_orchestrated_agent_stream(*world.state, sink, "s", "c", "main", "go", "llama",
                                                0, 180000);
    ::_exit(result && result->status == "completed" ? 0 : 1);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  // The memory children start first, from a process that has no thread yet.
  long small = peak_rss_kib(1u << 20);
  long large = peak_rss_kib(100u << 20);

  benchmark::Initialize(&argc, argv);
  benchmark::RegisterBenchmark("BM_StreamRun/20000_lines", BM_StreamRun)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  benchmark::RegisterBenchmark("BM_SplitOnly/20000_lines", BM_SplitOnly)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(2.0);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  double latency = median_line_to_event_us();
  std::printf("\nstream run / split only (20000 lines): %.2f (goal <= 1.5)\n",
              g_split_ns > 0 ? g_run_ns / g_split_ns : -1.0);
  std::printf("median time from a written line to its event: %.0f us\n", latency);
  std::printf("peak RSS, 1 MB stream: %ld KiB; 100 MB stream: %ld KiB; ratio %.2f (goal <= 1.2)\n",
              small, large, small > 0 ? static_cast<double>(large) / small : -1.0);
  return 0;
}
