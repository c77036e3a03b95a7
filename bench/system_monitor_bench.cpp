// Wall time of the two sampling commands: the processors' includes its 200 ms pause, the
// process listing measures from the listing before and reads the table once. Each should
// answer within 300 ms on a live /proc; the listing well within one frame.
#include <benchmark/benchmark.h>

#include "tools/system_monitor/system_monitor.h"

namespace {

void BM_SystemProcesses(benchmark::State& state) {
  vesk::Guarded<vesk::sysinfo::ProcessHistory> history{{}};
  for (auto _ : state) benchmark::DoNotOptimize(vesk::system_processes(history));
}
BENCHMARK(BM_SystemProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SystemCpuStats(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vesk::system_cpu_stats());
}
BENCHMARK(BM_SystemCpuStats)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The first listing of a run: no earlier table, so each process's use over its life.
void BM_FirstProcessListing(benchmark::State& state) {
  for (auto _ : state) {
    vesk::sysinfo::ProcessHistory none;
    benchmark::DoNotOptimize(vesk::busiest_processes("/", none, std::chrono::steady_clock::now()));
  }
}
BENCHMARK(BM_FirstProcessListing)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
