/*
 * Turns the text of a Linux /proc tree and the answers of statvfs into plain figures. A reader
 * loads a whole file into a string, cuts it into lines and blank-separated fields held as views,
 * and converts them with to_number, so a missing file ends as an empty list or zeros. The usage
 * functions read nothing: cpu_usage and process_usage compare two samples that the caller took
 * some time apart, while lifetime_usage needs one table and the uptime. Apart from constants, only
 * the page size is kept between calls.
 */
#include "platform/sysinfo.h"

#include <dirent.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string_view>
#include <unordered_map>

namespace vesk::sysinfo {
namespace {

namespace fs = std::filesystem;

// Copies the stream to its end instead of asking for the size first, since /proc files report a
// size of 0. A file that cannot be opened gives the same empty string as an empty one.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fields are views into `line`, so its text must outlive them. Runs of blanks count as one
// separator and give no empty fields; a newline is not a separator.
std::vector<std::string_view> split_ws(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// The whole text must be the number: "42" gives 42, while "42kB", an empty text, a value too large
// for T or a minus sign for an unsigned T gives 0.
template <class T>
T to_number(std::string_view text) {
  T value{};
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) return T{};
  return value;
}

// Lines are passed without their newline. "a\nb\n" makes two calls, as the loop stops once `start`
// reaches the end; a blank line in between is passed as an empty view.
template <class F>
void for_each_line(std::string_view text, F&& f) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    f(text.substr(start, end - start));
    start = end + 1;
  }
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

bool is_pid_name(const char* name) {
  if (!*name) return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return true;
}

// Octal escapes (\040 for a blank) of the mount table.
std::string unescape_mount(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound leaves room for three digits after the backslash. A backslash without them is
    // copied as it stands.
    if (text[i] == '\\' && i + 3 < text.size()) {
      auto d = text.substr(i + 1, 3);
      if (std::all_of(d.begin(), d.end(), [](char c) { return c >= '0' && c <= '7'; })) {
        // For \040 this is 0 * 64 + 4 * 8 + 0 = 32, a blank. The digits are skipped here and the
        // backslash by the loop's own step.
        out.push_back(static_cast<char>((d[0] - '0') * 64 + (d[1] - '0') * 8 + (d[2] - '0')));
        i += 3;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Kernel file systems that hold no user data.
bool is_pseudo_fs(std::string_view type) {
  static constexpr std::string_view kPseudo[] = {
      "proc",      "sysfs",           "devtmpfs",    "devpts",
      "tmpfs",     "cgroup",          "cgroup2",     "securityfs",
      "pstore",    "debugfs",         "tracefs",     "mqueue",
      "hugetlbfs", "fusectl",         "configfs",    "bpf",
      "autofs",    "binfmt_misc",     "rpc_pipefs",  "nsfs",
      "efivarfs",  "selinuxfs",       "ramfs",       "squashfs",
      "devfs",     "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
  // The whole type must match, so a FUSE type that is not listed, such as fuse.sshfs, still counts
  // as a disk.
  return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

}  // namespace

std::vector<CpuTicks> read_cpu_ticks(const fs::path& root) {
  std::vector<CpuTicks> cpus;
  for_each_line(read_file(root / "proc/stat"), [&](std::string_view line) {
    // "cpu" alone is the sum over all CPUs; "cpuN" are the logical CPUs.
    if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') return;
    auto f = split_ws(line);
    CpuTicks t;
    // user nice system idle iowait irq softirq steal (guest time is already in user).
    for (std::size_t i = 1; i < f.size() && i <= 8; ++i) {
      auto v = to_number<std::uint64_t>(f[i]);
      t.total += v;
      // Fields 4 and 5 are idle and iowait, which count in the total only. "cpu0 10 0 5 80 5 0 0
      // 0" gives total 100 and busy 15.
      if (i != 4 && i != 5) t.busy += v;
    }
    cpus.push_back(t);
  });
  return cpus;
}

// CPUs are paired by their position in the lists, not by number. From busy 15 of total 100 to busy
// 45 of total 200 is 30 of 100 ticks, so 30 percent.
std::vector<float> cpu_usage(const std::vector<CpuTicks>& before,
                             const std::vector<CpuTicks>& after) {
  std::vector<float> usage;
  usage.reserve(after.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    float u = 0;
    // The counters are unsigned: without these comparisons one that went backwards would wrap to a
    // huge difference. Such a CPU reports 0.
    if (i < before.size() && after[i].total > before[i].total && after[i].busy >= before[i].busy) {
      double busy = static_cast<double>(after[i].busy - before[i].busy);
      double total = static_cast<double>(after[i].total - before[i].total);
      u = static_cast<float>(std::clamp(busy / total * 100.0, 0.0, 100.0));
    }
    usage.push_back(u);
  }
  return usage;
}

std::array<double, 3> read_load_average(const fs::path& root) {
  std::array<double, 3> load{0, 0, 0};
  std::string text = read_file(root / "proc/loadavg");
  auto f = split_ws(text);
  for (std::size_t i = 0; i < 3 && i < f.size(); ++i) {
    double v = to_number<double>(f[i]);
    // from_chars also accepts "inf" and "nan" for a double; they are turned into 0 here.
    load[i] = std::isfinite(v) ? v : 0;
  }
  return load;
}

bool parse_process_stat(std::string_view text, ProcessSample& out) {
  // "pid (comm) state ppid ...": comm may hold blanks and parentheses, so it ends at the
  // last ")" of the line.
  auto open = text.find(" (");
  auto close = text.rfind(')');
  // The name starts two past `open`, after the blank and the parenthesis. An empty name, "7 ()",
  // has `close` exactly there and is accepted.
  if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2)
    return false;
  out.pid = to_number<std::uint32_t>(text.substr(0, open));
  out.name = std::string(text.substr(open + 2, close - open - 2));
  auto rest = split_ws(text.substr(close + 1));
  // Fields from the state on: state(3) ... utime(14) stime(15) ... starttime(22) ... rss(24).
  if (rest.size() < 22 || rest[0].size() != 1) return false;
  out.state = rest[0][0];
  out.cpu_ticks = to_number<std::uint64_t>(rest[11]) + to_number<std::uint64_t>(rest[12]);
  out.start_ticks = to_number<std::uint64_t>(rest[19]);
  auto rss = to_number<std::int64_t>(rest[21]);
  // Rss is counted in pages. The page size is asked for once, on the first call that gets here,
  // and reused after that.
  static const long page = ::sysconf(_SC_PAGESIZE);
  out.resident_bytes =
      rss > 0 ? static_cast<std::uint64_t>(rss) * static_cast<std::uint64_t>(page) : 0;
  return true;
}

std::vector<std::uint32_t> list_pids(const fs::path& root) {
  std::vector<std::uint32_t> pids;
  // The deleter closes the folder on every way out, and is not run for a null pointer when opendir
  // fails.
  std::unique_ptr<DIR, DirCloser> dir(::opendir((root / "proc").c_str()));
  if (!dir) return pids;
  while (dirent* e = ::readdir(dir.get())) {
    if (!is_pid_name(e->d_name)) continue;
    std::string_view name(e->d_name);
    std::uint32_t pid = 0;
    auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), pid);
    // A name of digits too large for 32 bits fails here and is left out. Sorting follows because
    // readdir promises no order.
    if (ec == std::errc() && ptr == name.data() + name.size()) pids.push_back(pid);
  }
  std::sort(pids.begin(), pids.end());
  return pids;
}

std::vector<ProcessSample> read_process_table(const fs::path& root) {
  std::vector<ProcessSample> table;
  fs::path proc = root / "proc";
  for (auto pid : list_pids(root)) {
    ProcessSample s;
    // A process that ended since the listing has no stat file any more: it is left out.
    if (parse_process_stat(read_file(proc / std::to_string(pid) / "stat"), s) && s.pid == pid)
      table.push_back(std::move(s));
  }
  return table;
}

std::vector<ProcessUsage> process_usage(const std::vector<ProcessSample>& before,
                                        const std::vector<ProcessSample>& after,
                                        double elapsed_seconds, long ticks_per_second) {
  std::unordered_map<std::uint32_t, std::uint64_t> earlier;
  earlier.reserve(before.size());
  // Should a pid occur twice in `before`, emplace keeps the first entry.
  for (const auto& p : before) earlier.emplace(p.pid, p.cpu_ticks);
  std::vector<ProcessUsage> out;
  out.reserve(after.size());
  for (const auto& p : after) {
    ProcessUsage u{p.pid, p.name, 0.0f, p.resident_bytes, p.state};
    std::uint64_t from = 0;
    if (auto it = earlier.find(p.pid); it != earlier.end()) from = it->second;
    // The last condition also guards the unsigned subtraction below: a count lower than the
    // earlier one gives 0 percent. With 100 ticks a second, going from 150 to 250 ticks within 2
    // seconds is 1 second of work, so 50 percent.
    if (elapsed_seconds > 0 && ticks_per_second > 0 && p.cpu_ticks > from) {
      double seconds =
          static_cast<double>(p.cpu_ticks - from) / static_cast<double>(ticks_per_second);
      double percent = seconds / elapsed_seconds * 100.0;
      if (std::isfinite(percent)) u.cpu = static_cast<float>(percent);
    }
    out.push_back(std::move(u));
  }
  return out;
}

double read_uptime(const fs::path& root) {
  auto f = split_ws(read_file(root / "proc/uptime"));
  double v = f.empty() ? 0 : to_number<double>(f[0]);
  return std::isfinite(v) && v > 0 ? v : 0;
}

std::vector<ProcessUsage> lifetime_usage(const std::vector<ProcessSample>& table,
                                         double uptime_seconds, long ticks_per_second) {
  std::vector<ProcessUsage> out;
  out.reserve(table.size());
  for (const auto& p : table) {
    ProcessUsage u{p.pid, p.name, 0.0f, p.resident_bytes, p.state};
    if (ticks_per_second > 0) {
      double tps = static_cast<double>(ticks_per_second);
      // At an uptime of 1000 s and 100 ticks a second, a process started at tick 90000 is 100 s
      // old; 500 ticks of CPU time are 5 s, so 5 percent. An age of zero or less is caught after
      // the division, and `cpu` stays 0.
      double age = uptime_seconds - static_cast<double>(p.start_ticks) / tps;
      double percent = static_cast<double>(p.cpu_ticks) / tps / age * 100.0;
      if (age > 0 && std::isfinite(percent)) u.cpu = static_cast<float>(percent);
    }
    out.push_back(std::move(u));
  }
  return out;
}

// Case matters: 'T' is stopped and 't' is being traced. The cast in the default case keeps the
// code from being negative for bytes above 127; '?' gives "Unknown(63)".
std::string state_name(char state) {
  switch (state) {
    case 'R':
      return "Run";
    case 'S':
      return "Sleep";
    case 'D':
      return "UninterruptibleDiskSleep";
    case 'Z':
      return "Zombie";
    case 'T':
      return "Stop";
    case 't':
      return "Tracing";
    case 'X':
    case 'x':
      return "Dead";
    case 'K':
      return "Wakekill";
    case 'W':
      return "Waking";
    case 'P':
      return "Parked";
    case 'I':
      return "Idle";
    case 'L':
      return "LockBlocked";
    default:
      return "Unknown(" + std::to_string(static_cast<unsigned char>(state)) + ")";
  }
}

MemoryFigures read_memory(const fs::path& root) {
  // The keys are views into `text`, which therefore has to stay alive and unchanged as long as the
  // map is used.
  std::unordered_map<std::string_view, std::uint64_t> kb;
  std::string text = read_file(root / "proc/meminfo");
  for_each_line(text, [&](std::string_view line) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    auto f = split_ws(line.substr(colon + 1));
    if (!f.empty()) kb[line.substr(0, colon)] = to_number<std::uint64_t>(f[0]);
  });
  auto get = [&](std::string_view key) -> std::uint64_t {
    auto it = kb.find(key);
    // The table counts in units of 1024 bytes. A missing key gives 0, so the choice for
    // `available` below asks `contains` to tell an absent line from a zero one.
    return it == kb.end() ? 0 : it->second * 1024;
  };
  MemoryFigures m;
  m.total = get("MemTotal");
  m.available = kb.contains("MemAvailable") ? get("MemAvailable")
                                            : get("MemFree") + get("Buffers") + get("Cached");
  // Capping at the total keeps the unsigned subtraction on the next line from wrapping. Swap is
  // capped likewise, so free swap is at most the swap total.
  m.available = std::min(m.available, m.total);
  m.used = m.total - m.available;
  m.swap_total = get("SwapTotal");
  m.swap_free = std::min(get("SwapFree"), m.swap_total);
  return m;
}

std::vector<DiskFigures> read_disks(const fs::path& root) {
  std::vector<DiskFigures> disks;
  std::string text = read_file(root / "proc/self/mounts");
  if (text.empty()) text = read_file(root / "proc/mounts");
  for_each_line(text, [&](std::string_view line) {
    auto f = split_ws(line);
    if (f.size() < 3 || is_pseudo_fs(f[2])) return;
    DiskFigures d;
    d.mount = unescape_mount(f[1]);
    d.fs_type = std::string(f[2]);
    // Joining an absolute path would replace `root` altogether; relative_path drops the leading
    // slash, so "/home" under "/fixture" becomes "/fixture/home".
    fs::path at = root / fs::path(d.mount).relative_path();
    struct statvfs st {};
    // A mount point that cannot be queried, or that reports no blocks, is left out and the others
    // still follow. A file system mounted in two places gives two entries.
    if (::statvfs(at.c_str(), &st) != 0 || st.f_blocks == 0) return;
    d.total = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    // Both counts are in units of f_frsize. f_bavail leaves out the blocks reserved for root, so
    // total minus available can exceed what files take up.
    d.available = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    disks.push_back(std::move(d));
  });
  return disks;
}

std::vector<InterfaceCounters> read_network(const fs::path& root) {
  std::vector<InterfaceCounters> out;
  for_each_line(read_file(root / "proc/net/dev"), [&](std::string_view line) {
    // "  eth0: rx_bytes rx_packets ... (8 receive fields) tx_bytes ..."; the header lines
    // have no colon before their fields.
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    auto name = split_ws(line.substr(0, colon));
    // Cutting at the colon first also handles a count that follows it without a blank, as in
    // "eth0:1234". With eight receive fields, index 8 is the first transmit field, its bytes,
    // hence the minimum of nine.
    auto f = split_ws(line.substr(colon + 1));
    if (name.size() != 1 || f.size() < 9) return;
    out.push_back(
        {std::string(name[0]), to_number<std::uint64_t>(f[0]), to_number<std::uint64_t>(f[8])});
  });
  return out;
}

}  // namespace vesk::sysinfo
