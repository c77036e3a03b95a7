// The cost of one audit append as the log grows, and the verifier's throughput beside a
// floor that only hashes each line twice (the verifier's own hashing work).
//
//   build/vesk-audit-bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <memory>

#include "lib/audit.h"
#include "lib/vault.h"

namespace vesk {
namespace {

struct BenchLog {
  std::filesystem::path dir;
  std::unique_ptr<AppState> state;
  std::vector<std::string> lines;
  ~BenchLog() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A valid chain of `n` entries, written straight to the file (appending a million entries
// one by one would measure set-up, not the append).
std::unique_ptr<BenchLog> make_log(std::size_t n, bool keep_lines) {
  auto log = std::make_unique<BenchLog>();
  std::string pattern = (std::filesystem::temp_directory_path() / "vesk-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  log->dir = pattern;
  AppPaths paths{log->dir, log->dir / "vesk.db", log->dir / "attachments", log->dir / "audit.log"};
  log->state = std::make_unique<AppState>(paths, false);
  std::ofstream out(paths.audit_log_path, std::ios::binary);
  std::string prev(kAuditAnchor);
  std::int64_t ts = 1'700'000'000'000;
  for (std::size_t i = 0; i < n; ++i) {
    auto payload_hash = hash_text(R"({"chatId":")" + std::to_string(i) + R"("})");
    auto entry_hash = hash_text(audit_entry_input(ts, "create_chat", payload_hash, prev));
    nlohmann::json line = {{"entryHash", entry_hash},
                           {"event", "create_chat"},
                           {"payloadHash", payload_hash},
                           {"prevHash", prev},
                           {"ts", ts}};
    auto text = line.dump();
    out << text << '\n';
    if (keep_lines) log->lines.push_back(std::move(text));
    prev = entry_hash;
    ++ts;
  }
  return log;
}

void BM_AppendAtLength(benchmark::State& st) {
  auto log = make_log(static_cast<std::size_t>(st.range(0)), false);
  nlohmann::json payload = {{"chatId", "c"}};
  for (auto _ : st) {
    if (!append_audit(*log->state, "create_chat", payload)) st.SkipWithError("append failed");
  }
  st.counters["lines"] = static_cast<double>(st.range(0));
}
BENCHMARK(BM_AppendAtLength)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

constexpr std::size_t kVerifyLines = 100'000;

void BM_VerifyChain(benchmark::State& st) {
  auto log = make_log(kVerifyLines, false);
  for (auto _ : st) {
    auto report = verify_audit_chain(*log->state);
    if (!report || !report->valid) st.SkipWithError("chain did not verify");
    benchmark::DoNotOptimize(report);
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kVerifyLines));
}
BENCHMARK(BM_VerifyChain)->Unit(benchmark::kMillisecond);

// The floor: two SHA-256 digests per line, nothing else.
void BM_HashEachLineTwice(benchmark::State& st) {
  auto log = make_log(kVerifyLines, true);
  for (auto _ : st) {
    for (const auto& line : log->lines) {
      benchmark::DoNotOptimize(hash_text(line));
      benchmark::DoNotOptimize(hash_text(line));
    }
  }
  st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * kVerifyLines));
}
BENCHMARK(BM_HashEachLineTwice)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
