// Wall time of the two sampling commands, their pause included: each should answer within
// 300 ms on a live /proc.
#include <benchmark/benchmark.h>

#include "tools/system_monitor/system_monitor.h"

namespace {

void BM_SystemProcesses(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vesk::system_processes());
}
BENCHMARK(BM_SystemProcesses)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_SystemCpuStats(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vesk::system_cpu_stats());
}
BENCHMARK(BM_SystemCpuStats)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// One read of the process table, the part of system_processes beside its pause.
void BM_ProcessTableRead(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(vesk::busiest_processes("/", std::chrono::milliseconds(0)));
}
BENCHMARK(BM_ProcessTableRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
