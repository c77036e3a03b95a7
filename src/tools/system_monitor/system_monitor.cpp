#include "tools/system_monitor/system_monitor.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <thread>

#include "base/text.h"
#include "platform/process.h"
#include "platform/sysinfo.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

const std::filesystem::path kLiveRoot = "/";

// An unsigned decimal of T's width: one optional "+", then digits only.
template <class T>
std::optional<T> read_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

// The text between the first ":" and the next ":" or the end of the line.
std::optional<std::string_view> second_field(std::string_view line) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(colon + 1);
  return rest.substr(0, rest.find(':'));
}

std::optional<std::uint32_t> time_remaining(std::string_view text) {
  auto at = text.find("remaining");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view before = trim_end(text.substr(0, at));
  auto semi = before.rfind(';');
  std::string_view piece = trim(semi == std::string_view::npos ? before : before.substr(semi + 1));
  auto colon = piece.find(':');
  if (colon == std::string_view::npos || piece.find(':', colon + 1) != std::string_view::npos)
    return std::nullopt;
  auto hours = read_unsigned<std::uint32_t>(trim(piece.substr(0, colon)));
  auto minutes = read_unsigned<std::uint32_t>(trim(piece.substr(colon + 1)));
  if (!hours || !minutes) return std::nullopt;
  // A figure too large for the field gives no time rather than a wrapped-around one.
  std::uint64_t total = std::uint64_t{*hours} * 60 + *minutes;
  if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(total);
}

ProcessInfo to_info(const sysinfo::ProcessUsage& p) {
  return ProcessInfo{p.pid, utf8_lossy(p.name), p.cpu, p.resident_bytes,
                     sysinfo::state_name(p.state)};
}

}  // namespace

BatteryInfo parse_pmset(std::string_view text) {
  BatteryInfo info;
  if (auto pct = text.find('%'); pct != std::string_view::npos) {
    std::size_t start = pct;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    // Digits that begin the output have no character before them: no percentage.
    if (start < pct && start > 0) {
      if (auto v = read_unsigned<std::uint8_t>(text.substr(start, pct - start)))
        info.percentage = *v;
    }
  }
  bool charged = text.find("charged") != std::string_view::npos;
  bool charging = text.find("charging") != std::string_view::npos;
  bool discharging = text.find("discharging") != std::string_view::npos;
  info.charging = charged || (charging && !discharging);
  info.time_remaining_mins = time_remaining(text);
  return info;
}

void parse_power_profile(std::string_view text, BatteryInfo& into) {
  bool cycle_seen = false;
  bool capacity_seen = false;
  for (std::string_view line : lines_of(text)) {
    if (!cycle_seen && line.find("Cycle Count") != std::string_view::npos) {
      cycle_seen = true;
      if (auto f = second_field(line)) into.cycle_count = read_unsigned<std::uint32_t>(trim(*f));
    }
    if (!capacity_seen && line.find("Maximum Capacity") != std::string_view::npos) {
      capacity_seen = true;
      if (auto f = second_field(line)) {
        std::string_view v = trim(*f);
        while (!v.empty() && v.back() == '%') v.remove_suffix(1);
        into.health_percent = read_unsigned<std::uint8_t>(v);
      }
    }
  }
}

Result<std::optional<BatteryInfo>> system_battery() {
  // pmset answers at once; system_profiler takes a few seconds to gather its report.
  auto pmset = TRY(run_process_if_present(
      {.argv = {"pmset", "-g", "batt"}, .timeout = std::chrono::seconds(10)}));
  if (!pmset) return std::nullopt;
  std::string text = utf8_lossy(pmset->out);
  // A machine without a battery: pmset names only the power source. That is no reading, not 0 %.
  if (text.find('%') == std::string::npos) return std::nullopt;
  BatteryInfo info = parse_pmset(text);
  auto profile = TRY(run_process_if_present(
      {.argv = {"system_profiler", "SPPowerDataType"}, .timeout = std::chrono::seconds(30)}));
  if (profile) parse_power_profile(utf8_lossy(profile->out), info);
  return info;
}

CpuStats cpu_stats(const std::filesystem::path& root, std::chrono::milliseconds pause) {
  auto before = sysinfo::read_cpu_ticks(root);
  std::this_thread::sleep_for(pause);
  auto after = sysinfo::read_cpu_ticks(root);
  CpuStats stats;
  stats.per_core = sysinfo::cpu_usage(before, after);
  stats.load_avg = sysinfo::read_load_average(root);
  stats.core_count = stats.per_core.size();
  return stats;
}

CpuStats system_cpu_stats() {
  return cpu_stats(kLiveRoot, kCpuSamplePause);
}

namespace {

std::vector<ProcessInfo> busiest_of(std::vector<sysinfo::ProcessUsage> usage) {
  std::stable_sort(usage.begin(), usage.end(),
                   [](const auto& a, const auto& b) { return a.cpu > b.cpu; });
  if (usage.size() > kMaxProcesses) usage.resize(kMaxProcesses);
  std::vector<ProcessInfo> out;
  out.reserve(usage.size());
  for (const auto& p : usage) out.push_back(to_info(p));
  return out;
}

}  // namespace

std::vector<ProcessInfo> busiest_processes(const std::filesystem::path& root,
                                           sysinfo::ProcessHistory& history,
                                           Clock::time_point now) {
  // Two back-to-back reads measure no CPU time at all ("busiest first" would be an arbitrary
  // order), and a pause between them would hold up every other command, which run one at a
  // time. So the figures are measured from an earlier listing's table: the caller's refresh
  // period. The first listing has none and gives each process's use over its life so far.
  sysinfo::ProcessTable current{sysinfo::read_process_table(root), now};
  const long ticks = ::sysconf(_SC_CLK_TCK);
  std::vector<sysinfo::ProcessUsage> usage;
  auto measured_from = [&](const sysinfo::ProcessTable& earlier) {
    double elapsed = std::chrono::duration<double>(now - earlier.taken).count();
    return sysinfo::process_usage(earlier.processes, current.processes, elapsed, ticks);
  };
  if (history.newer && now - history.newer->taken >= kProcessIntervalMin) {
    usage = measured_from(*history.newer);
    history.older = std::move(history.newer);
    history.newer = std::move(current);
  } else if (history.older) {
    // A second caller right after the first (a card and its pinned tile): measured from the
    // table before, and `newer` stays until it is old enough to measure from.
    usage = measured_from(*history.older);
  } else {
    usage = sysinfo::lifetime_usage(current.processes, sysinfo::read_uptime(root), ticks);
    if (!history.newer) history.newer = std::move(current);
  }
  return busiest_of(std::move(usage));
}

std::vector<ProcessInfo> choose_busiest(const std::vector<sysinfo::ProcessSample>& before,
                                        const std::vector<sysinfo::ProcessSample>& after,
                                        double elapsed_seconds, long ticks_per_second) {
  return busiest_of(sysinfo::process_usage(before, after, elapsed_seconds, ticks_per_second));
}

std::vector<ProcessInfo> system_processes(Guarded<sysinfo::ProcessHistory>& history) {
  auto kept = history.lock();
  if (!kept) {
    sysinfo::ProcessHistory none;
    return busiest_processes(kLiveRoot, none, Clock::now());
  }
  return busiest_processes(kLiveRoot, **kept, Clock::now());
}

namespace {

// The state letter of a process under `root`, or nullopt once it is gone.
std::optional<char> process_state(const std::filesystem::path& root, std::uint32_t pid) {
  std::ifstream in(root / "proc" / std::to_string(pid) / "stat", std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  sysinfo::ProcessSample sample;
  if (!sysinfo::parse_process_stat(text, sample)) return std::nullopt;
  return sample.state;
}

}  // namespace

// SIGKILL is delivered when the process next runs; one in an uninterruptible wait may stay.
Result<void> kill_process(const std::filesystem::path& root, std::uint32_t pid,
                          std::chrono::milliseconds wait) {
  auto not_found = [&] { return fail("Process with PID " + std::to_string(pid) + " not found"); };
  // pid 1 takes the whole session with it, our own pid the back end (and the window).
  if (pid == 1 || pid == static_cast<std::uint32_t>(::getpid()))
    return fail("Process with PID " + std::to_string(pid) + " cannot be stopped from VESK");
  // kill() reads 0 as our own process group and a negative number (what a u32 above the
  // largest pid becomes) as a group or every process we may signal: such ids are never a
  // process of the table.
  if (pid == 0 || pid > static_cast<std::uint32_t>(std::numeric_limits<pid_t>::max()))
    return not_found();
  auto pids = sysinfo::list_pids(root);
  if (!std::binary_search(pids.begin(), pids.end(), pid)) return not_found();
  if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0)
    return fail("Failed to kill process " + std::to_string(pid));
  // Sent is not stopped: the answer waits until the process is gone (or a zombie, which is
  // over but for its parent's wait).
  auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    auto state = process_state(root, pid);
    if (!state || *state == 'Z' || *state == 'X') return {};
    if (std::chrono::steady_clock::now() >= deadline)
      return fail("Failed to kill process " + std::to_string(pid) + ": it is still running (" +
                  sysinfo::state_name(*state) + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

Result<void> system_kill_process(std::uint32_t pid) {
  return kill_process(kLiveRoot, pid);
}

MemoryDiskStats memory_disk(const std::filesystem::path& root) {
  auto mem = sysinfo::read_memory(root);
  MemoryDiskStats stats;
  stats.total_memory = mem.total;
  stats.used_memory = mem.used;
  stats.available_memory = mem.available;
  stats.total_swap = mem.swap_total;
  stats.used_swap = mem.swap_total - mem.swap_free;
  for (auto& d : sysinfo::read_disks(root))
    stats.disks.push_back({utf8_lossy(d.mount), d.total, d.available, utf8_lossy(d.fs_type)});
  return stats;
}

MemoryDiskStats system_memory_disk() {
  return memory_disk(kLiveRoot);
}

NetworkStats network_stats(const std::filesystem::path& root) {
  NetworkStats stats;
  for (auto& i : sysinfo::read_network(root))
    stats.interfaces.push_back({utf8_lossy(i.name), i.received, i.transmitted});
  return stats;
}

NetworkStats system_network_stats() {
  return network_stats(kLiveRoot);
}

}  // namespace vesk
