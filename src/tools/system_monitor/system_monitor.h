#pragma once
// The machine's battery, processors, processes, memory, disks and network interfaces.

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/guarded.h"
#include "lib/records.h"
#include "platform/sysinfo.h"

namespace vesk {

struct BatteryInfo {
  std::uint8_t percentage = 0;
  bool charging = false;
  std::optional<std::uint32_t> time_remaining_mins;
  std::optional<std::uint32_t> cycle_count;
  std::optional<std::uint8_t> health_percent;
};
inline constexpr auto fields_of(const BatteryInfo*) {
  return std::tuple{field("percentage", &BatteryInfo::percentage),
                    field("charging", &BatteryInfo::charging),
                    field("time_remaining_mins", &BatteryInfo::time_remaining_mins),
                    field("cycle_count", &BatteryInfo::cycle_count),
                    field("health_percent", &BatteryInfo::health_percent)};
}

struct CpuStats {
  std::vector<float> per_core;
  std::array<double, 3> load_avg{0, 0, 0};
  std::uint64_t core_count = 0;
};
inline constexpr auto fields_of(const CpuStats*) {
  return std::tuple{field("per_core", &CpuStats::per_core), field("load_avg", &CpuStats::load_avg),
                    field("core_count", &CpuStats::core_count)};
}

struct ProcessInfo {
  std::uint32_t pid = 0;
  std::string name;
  float cpu = 0;
  std::uint64_t memory = 0;
  std::string status;
};
inline constexpr auto fields_of(const ProcessInfo*) {
  return std::tuple{field("pid", &ProcessInfo::pid), field("name", &ProcessInfo::name),
                    field("cpu", &ProcessInfo::cpu), field("memory", &ProcessInfo::memory),
                    field("status", &ProcessInfo::status)};
}

struct DiskInfo {
  std::string mount;
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::string fs_type;
};
inline constexpr auto fields_of(const DiskInfo*) {
  return std::tuple{field("mount", &DiskInfo::mount), field("total", &DiskInfo::total),
                    field("available", &DiskInfo::available), field("fs_type", &DiskInfo::fs_type)};
}

struct MemoryDiskStats {
  std::uint64_t total_memory = 0;
  std::uint64_t used_memory = 0;
  std::uint64_t available_memory = 0;
  std::uint64_t total_swap = 0;
  std::uint64_t used_swap = 0;
  std::vector<DiskInfo> disks;
};
inline constexpr auto fields_of(const MemoryDiskStats*) {
  return std::tuple{field("total_memory", &MemoryDiskStats::total_memory),
                    field("used_memory", &MemoryDiskStats::used_memory),
                    field("available_memory", &MemoryDiskStats::available_memory),
                    field("total_swap", &MemoryDiskStats::total_swap),
                    field("used_swap", &MemoryDiskStats::used_swap),
                    field("disks", &MemoryDiskStats::disks)};
}

struct NetworkInterface {
  std::string name;
  std::uint64_t received = 0;
  std::uint64_t transmitted = 0;
};
inline constexpr auto fields_of(const NetworkInterface*) {
  return std::tuple{field("name", &NetworkInterface::name),
                    field("received", &NetworkInterface::received),
                    field("transmitted", &NetworkInterface::transmitted)};
}

struct NetworkStats {
  std::vector<NetworkInterface> interfaces;
};
inline constexpr auto fields_of(const NetworkStats*) {
  return std::tuple{field("interfaces", &NetworkStats::interfaces)};
}

// How long the processor command samples for.
inline constexpr std::chrono::milliseconds kCpuSamplePause{200};
// The shortest interval a process listing measures CPU use over: a few ticks over a few
// milliseconds are no figure.
inline constexpr std::chrono::milliseconds kProcessIntervalMin{500};
inline constexpr std::size_t kMaxProcesses = 25;

// The commands.
Result<std::optional<BatteryInfo>> system_battery();
CpuStats system_cpu_stats();
std::vector<ProcessInfo> system_processes(Guarded<sysinfo::ProcessHistory>& history);
Result<void> system_kill_process(std::uint32_t pid);
MemoryDiskStats system_memory_disk();
NetworkStats system_network_stats();

// The same over a given /proc root and pause or listing history and time, for tests and
// benchmarks.
CpuStats cpu_stats(const std::filesystem::path& root, std::chrono::milliseconds pause);
std::vector<ProcessInfo> busiest_processes(const std::filesystem::path& root,
                                           sysinfo::ProcessHistory& history,
                                           std::chrono::steady_clock::time_point now);
// The kMaxProcesses processes of `after` that used the most CPU since `before`, busiest
// first (ties in pid order).
std::vector<ProcessInfo> choose_busiest(const std::vector<sysinfo::ProcessSample>& before,
                                        const std::vector<sysinfo::ProcessSample>& after,
                                        double elapsed_seconds, long ticks_per_second);
// After the signal, waits up to `wait` for the process to be gone or a zombie under `root`.
Result<void> kill_process(const std::filesystem::path& root, std::uint32_t pid,
                          std::chrono::milliseconds wait = std::chrono::seconds(5));
MemoryDiskStats memory_disk(const std::filesystem::path& root);
NetworkStats network_stats(const std::filesystem::path& root);

// What `pmset -g batt` and `system_profiler SPPowerDataType` print, read into the record.
BatteryInfo parse_pmset(std::string_view text);
void parse_power_profile(std::string_view text, BatteryInfo& into);

}  // namespace vesk
