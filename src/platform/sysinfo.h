#pragma once
// The system-information reader: processors, load, processes, memory, disks and network
// interfaces, read from a Linux /proc tree and statvfs. Every reader takes the root folder
// that holds `proc` ("/" on a live system), so tests read fixture trees. What cannot be read
// comes back as an empty list or zero figures: these readers never fail.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesk::sysinfo {

// Cumulative clock ticks of one logical CPU.
struct CpuTicks {
  std::uint64_t busy = 0;
  std::uint64_t total = 0;
};

// One entry per logical CPU ("cpuN" lines of /proc/stat), in the kernel's order.
std::vector<CpuTicks> read_cpu_ticks(const std::filesystem::path& root);

// Each CPU's busy share between two samples, in percent (0 to 100; 0 when no time passed).
// CPUs that are in only one sample count as idle.
std::vector<float> cpu_usage(const std::vector<CpuTicks>& before,
                             const std::vector<CpuTicks>& after);

// One, five and fifteen minutes; zeros when unreadable.
std::array<double, 3> read_load_average(const std::filesystem::path& root);

struct ProcessSample {
  std::uint32_t pid = 0;
  std::string name;  // the kernel's name of the executable (comm)
  char state = '?';
  std::uint64_t cpu_ticks = 0;  // user + system time
  std::uint64_t resident_bytes = 0;
  std::uint64_t start_ticks = 0;  // when it started, in ticks after boot
};

// Every process of the table, in ascending pid order.
std::vector<ProcessSample> read_process_table(const std::filesystem::path& root);

// The pids that the table lists (the folder names only; no file is read).
std::vector<std::uint32_t> list_pids(const std::filesystem::path& root);

// Parses one /proc/<pid>/stat text; false when it is not of that form.
bool parse_process_stat(std::string_view text, ProcessSample& out);

struct ProcessUsage {
  std::uint32_t pid = 0;
  std::string name;
  float cpu = 0;  // percent of one CPU over the interval; above 100 on several CPUs
  std::uint64_t resident_bytes = 0;
  char state = '?';
};

// The processes of `after` with their CPU usage since `before`, `elapsed_seconds` apart.
// A process missing from `before` started in between, so all of its ticks count. Never a
// non-number.
std::vector<ProcessUsage> process_usage(const std::vector<ProcessSample>& before,
                                        const std::vector<ProcessSample>& after,
                                        double elapsed_seconds, long ticks_per_second);

// A process table and when it was read.
struct ProcessTable {
  std::vector<ProcessSample> processes;
  std::chrono::steady_clock::time_point taken;
};

// The tables that earlier listings read: the next listing measures CPU use over the time
// since one of them instead of pausing between two reads of its own. `older` is at least the
// listing's shortest interval older than `newer`.
struct ProcessHistory {
  std::optional<ProcessTable> older;
  std::optional<ProcessTable> newer;
};

// Seconds since boot (the first figure of /proc/uptime); 0 when unreadable.
double read_uptime(const std::filesystem::path& root);

// The processes of `table` with their CPU usage over their lives so far, as ps figures it:
// all their ticks over the time since each started, `uptime_seconds` after boot. Never a
// non-number; 0 for a process with no measurable age.
std::vector<ProcessUsage> lifetime_usage(const std::vector<ProcessSample>& table,
                                         double uptime_seconds, long ticks_per_second);

// "Run", "Sleep", ... for a Linux state letter; "Unknown(<code>)" for any other.
std::string state_name(char state);

struct MemoryFigures {
  std::uint64_t total = 0;
  std::uint64_t available = 0;
  std::uint64_t used = 0;
  std::uint64_t swap_total = 0;
  std::uint64_t swap_free = 0;
};

MemoryFigures read_memory(const std::filesystem::path& root);

struct DiskFigures {
  std::string mount;  // raw bytes of the mount point (escapes of the mount table undone)
  std::string fs_type;
  std::uint64_t total = 0;
  std::uint64_t available = 0;
};

// The mounted file systems that hold data (kernel pseudo file systems left out), with
// statvfs of each mount point taken under `root`.
std::vector<DiskFigures> read_disks(const std::filesystem::path& root);

struct InterfaceCounters {
  std::string name;
  std::uint64_t received = 0;
  std::uint64_t transmitted = 0;
};

std::vector<InterfaceCounters> read_network(const std::filesystem::path& root);

}  // namespace vesk::sysinfo
