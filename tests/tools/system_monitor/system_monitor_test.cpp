#include "tools/system_monitor/system_monitor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "lib/guarded.h"
#include "lib/records.h"
#include "platform/sysinfo.h"
#include "support/fake_bin.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeBin;
using testing::FakePath;

const fs::path kFixtures = fs::path(VESK_TEST_DIR) / "fixtures/proc";

struct PmsetCase {
  const char* name;
  const char* text;
  std::uint8_t percentage;
  bool charging;
  std::optional<std::uint32_t> minutes;
};

TEST(Battery, PmsetTextForms) {
  const PmsetCase cases[] = {
      {"discharging",
       "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=1)\t87%; "
       "discharging; 3:45 remaining present: true\n",
       87, false, 225},
      {"charged", " -InternalBattery-0 (id=1)\t100%; charged; 0:00 remaining present: true", 100,
       true, 0},
      {"no estimate", " -InternalBattery-0\t55%; discharging; (no estimate) present: true", 55,
       false, std::nullopt},
      {"not charging",
       "Now drawing from 'AC Power'\n -InternalBattery-0\t80%; AC attached; not "
       "charging present: true",
       80, true, std::nullopt},
      {"charging", "x 42%; charging; 1:05 remaining", 42, true, 65},
      {"above 255", "x 300%; discharging", 0, false, std::nullopt},
      {"no digit before percent", "x %; charging", 0, true, std::nullopt},
      {"digits start the output", "87%; discharging", 0, false, std::nullopt},
      {"three time parts", "x 50%; discharging; 1:2:3 remaining", 50, false, std::nullopt},
      {"plus sign in time", "x 50%; discharging; +1:+05 remaining", 50, false, 65},
      {"minus in time", "x 50%; discharging; -1:05 remaining", 50, false, std::nullopt},
      {"no battery line", "Now drawing from 'AC Power'\n", 0, false, std::nullopt},
      {"empty", "", 0, false, std::nullopt},
  };
  for (const auto& c : cases) {
    auto info = parse_pmset(c.text);
    EXPECT_EQ(info.percentage, c.percentage) << c.name;
    EXPECT_EQ(info.charging, c.charging) << c.name;
    EXPECT_EQ(info.time_remaining_mins, c.minutes) << c.name;
  }
}

TEST(Battery, PowerProfileLines) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::uint32_t> cycles;
    std::optional<std::uint8_t> health;
  };
  const Case cases[] = {
      {"both", "Battery Information:\r\n      Cycle Count: 412\r\n      Maximum Capacity: 87%\n",
       412, 87},
      {"blank before percent", "Cycle Count: 5\nMaximum Capacity: 87 %\n", 5, std::nullopt},
      {"first line wins", "Cycle Count: oops\nCycle Count: 7\nMaximum Capacity: 90%%\n",
       std::nullopt, 90},
      {"no colon", "Cycle Count 3\n", std::nullopt, std::nullopt},
      {"nothing", "", std::nullopt, std::nullopt},
      {"too large", "Cycle Count: 4294967296\nMaximum Capacity: 256%", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    BatteryInfo info;
    parse_power_profile(c.text, info);
    EXPECT_EQ(info.cycle_count, c.cycles) << c.name;
    EXPECT_EQ(info.health_percent, c.health) << c.name;
  }
}

TEST(Battery, RunsBothProgramsWithTheirArguments) {
  FakeBin bin;
  bin.add_recording("pmset",
                    "printf ' -InternalBattery-0 (id=1)\\t64%%; discharging; 2:10 "
                    "remaining present: true\\n'; exit 1");
  bin.add_recording("system_profiler",
                    "printf '      Cycle Count: 12\\n      Maximum Capacity: "
                    "99%%\\n'");
  FakePath path(bin);
  auto info = system_battery().value();
  ASSERT_TRUE(info);
  EXPECT_EQ(encode(*info).dump(),
            R"({"percentage":64,"charging":false,"time_remaining_mins":130,"cycle_count":12,)"
            R"("health_percent":99})");
  EXPECT_EQ(bin.calls("pmset"), (std::vector<std::vector<std::string>>{{"-g", "batt"}}));
  EXPECT_EQ(bin.calls("system_profiler"),
            (std::vector<std::vector<std::string>>{{"SPPowerDataType"}}));
}

TEST(Battery, MissingProgramsGiveNullOrPartialRecords) {
  FakeBin bin;
  FakePath path(bin, "");
  EXPECT_EQ(system_battery().value(), std::nullopt);
  // Without a battery pmset names the power source alone: no reading, never a 0 % one.
  bin.add("pmset", "echo \"Now drawing from 'AC Power'\"");
  EXPECT_EQ(system_battery().value(), std::nullopt);
  bin.add("pmset", "echo ' -InternalBattery-0 (id=1)\t10%; charging;'");
  auto info = system_battery().value();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->percentage, 10);
  EXPECT_EQ(info->cycle_count, std::nullopt);
  EXPECT_EQ(info->health_percent, std::nullopt);
}

TEST(Sysinfo, ProcessStatNamesHoldingParentheses) {
  sysinfo::ProcessSample s;
  ASSERT_TRUE(
      sysinfo::parse_process_stat(testing::read_text(kFixtures / "before/proc/42/stat"), s));
  EXPECT_EQ(s.pid, 42u);
  EXPECT_EQ(s.name, "tricky) (name");
  EXPECT_EQ(s.state, 'R');
  EXPECT_EQ(s.cpu_ticks, 1000u);
  EXPECT_EQ(s.resident_bytes, 256u * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
  EXPECT_FALSE(sysinfo::parse_process_stat("", s));
  EXPECT_FALSE(sysinfo::parse_process_stat("12 (short) S 1 2", s));
}

TEST(Sysinfo, StateNames) {
  const std::pair<char, const char*> cases[] = {
      {'R', "Run"},        {'S', "Sleep"},  {'D', "UninterruptibleDiskSleep"},
      {'Z', "Zombie"},     {'T', "Stop"},   {'t', "Tracing"},
      {'X', "Dead"},       {'x', "Dead"},   {'K', "Wakekill"},
      {'W', "Waking"},     {'P', "Parked"}, {'I', "Idle"},
      {'?', "Unknown(63)"}};
  for (auto [c, name] : cases) EXPECT_EQ(sysinfo::state_name(c), name) << c;
}

TEST(Sysinfo, ProcessUsageBetweenTwoSamples) {
  auto before = sysinfo::read_process_table(kFixtures / "before");
  auto after = sysinfo::read_process_table(kFixtures / "after");
  ASSERT_EQ(after.size(), 4u);
  // One second apart at 100 ticks a second: 150 ticks are 150 % of one CPU.
  auto usage = sysinfo::process_usage(before, after, 1.0, 100);
  EXPECT_FLOAT_EQ(usage[0].cpu, 10.0f);   // pid 1
  EXPECT_FLOAT_EQ(usage[1].cpu, 150.0f);  // pid 42
  EXPECT_FLOAT_EQ(usage[2].cpu, 0.0f);
  // No time between the samples, or no earlier sample of a process, gives numbers.
  for (auto& u : sysinfo::process_usage(before, after, 0.0, 100)) EXPECT_EQ(u.cpu, 0.0f);
  auto fresh = sysinfo::process_usage({}, after, 2.0, 100);
  EXPECT_FLOAT_EQ(fresh[1].cpu, 575.0f);
}

TEST(Sysinfo, ProcessUsageOverItsLife) {
  EXPECT_DOUBLE_EQ(sysinfo::read_uptime(kFixtures / "before"), 101.0);
  EXPECT_EQ(sysinfo::read_uptime(kFixtures / "after"), 0.0);  // no uptime file
  EXPECT_EQ(sysinfo::read_process_table(kFixtures / "after").at(0).start_ticks, 100u);
  // Started 1 s after boot (100 ticks), 1150 ticks used.
  std::vector<sysinfo::ProcessSample> table = {{42, "a", 'R', 1150, 0, 100}};
  EXPECT_FLOAT_EQ(sysinfo::lifetime_usage(table, 101.0, 100)[0].cpu, 11.5f);
  // No measurable age (no uptime, a start at or after it) or no tick rate: zero.
  for (auto [uptime, hz] : {std::pair{0.0, 100L}, {0.5, 100L}, {1.0, 100L}, {101.0, 0L}})
    EXPECT_EQ(sysinfo::lifetime_usage(table, uptime, hz)[0].cpu, 0.0f) << uptime << " " << hz;
}

// Figures of a listing, pid by pid in its order.
void expect_figures(const std::vector<ProcessInfo>& list,
                    const std::vector<std::pair<std::uint32_t, double>>& expected,
                    const char* what) {
  ASSERT_EQ(list.size(), expected.size()) << what;
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].pid, expected[i].first) << what << " #" << i;
    EXPECT_NEAR(list[i].cpu, expected[i].second, 0.01) << what << " pid " << list[i].pid;
  }
}

// Each listing measures from an earlier one's table, never from a pause of its own: the
// fixture trees stand for the live table a second apart.
TEST(SystemProcesses, MeasuresFromTheEarlierListing) {
  const double hz = static_cast<double>(::sysconf(_SC_CLK_TCK));
  auto percent = [&](double ticks, double seconds) { return ticks / hz / seconds * 100.0; };
  const auto t0 = std::chrono::steady_clock::now();
  sysinfo::ProcessHistory history;
  // The first has none: each process's use over its life so far (all started 1 s after
  // boot, 100 s ago; pid 42 used 1000 ticks, pid 1 150, the zombie 10).
  expect_figures(
      busiest_processes(kFixtures / "before", history, t0),
      {{42, percent(1000, 100)}, {1, percent(150, 100)}, {77, percent(10, 100)}, {88, 0}}, "first");
  // One second on: what each used in that second (pid 42 150 ticks, pid 1 10).
  expect_figures(busiest_processes(kFixtures / "after", history, t0 + 1s),
                 {{42, percent(150, 1)}, {1, percent(10, 1)}, {77, 0}, {88, 0}}, "a second on");
  // A second caller 100 ms later measures from the table before, not over 100 ms.
  expect_figures(busiest_processes(kFixtures / "after", history, t0 + 1100ms),
                 {{42, percent(150, 1.1)}, {1, percent(10, 1.1)}, {77, 0}, {88, 0}}, "right after");
  // Once the last table is old enough it is the one measured from: nothing moved since, so
  // the order is the table's.
  auto still = busiest_processes(kFixtures / "after", history, t0 + 1600ms);
  expect_figures(still, {{1, 0}, {42, 0}, {77, 0}, {88, 0}}, "still");
  EXPECT_EQ(still[1].name, "tricky) (name");
  EXPECT_EQ(still[2].status, "Zombie");
  EXPECT_EQ(still[3].status, "Unknown(63)");
}

TEST(SystemProcesses, KeepsTheBusiest25) {
  testing::TempHome root;
  for (int pid = 1; pid <= 30; ++pid) {
    testing::write_text(root.path() / "proc" / std::to_string(pid) / "stat",
                        std::to_string(pid) + " (p" + std::to_string(pid) +
                            ") S 1 1 1 0 -1 0 0 0 0 0 " + std::to_string(pid % 3) +
                            " 0 0 0 20 0 1 0 1 1 1 0");
  }
  sysinfo::ProcessHistory none;
  auto few = busiest_processes(root.path(), none, std::chrono::steady_clock::now());
  EXPECT_EQ(few.size(), 25u);
  // The live table, twice: over each process's life, then over the time between.
  Guarded<sysinfo::ProcessHistory> history{{}};
  for (int listing = 0; listing < 2; ++listing) {
    auto live = system_processes(history);
    EXPECT_LE(live.size(), 25u);
    EXPECT_FALSE(live.empty());
    for (std::size_t i = 1; i < live.size(); ++i) EXPECT_GE(live[i - 1].cpu, live[i].cpu);
  }
}

// Two tables whose ticks differ, so every figure is a measured one: the order is by use,
// not by pid, and the idlest are the ones dropped.
TEST(SystemProcesses, ChoosesTheBusiestFirstFromTwoSamples) {
  std::vector<sysinfo::ProcessSample> before, after;
  // pid p used (p * 7) % 31 ticks in the second between the samples: a mix unlike pid order.
  for (std::uint32_t pid = 1; pid <= 30; ++pid) {
    before.push_back({pid, "p" + std::to_string(pid), 'S', 1000, 4096});
    after.push_back({pid, "p" + std::to_string(pid), 'S', 1000 + (pid * 7) % 31, 4096});
  }
  // Started between the samples: all its ticks count.
  after.push_back({31, "new", 'R', 45, 4096});
  auto chosen = choose_busiest(before, after, 1.0, 100);
  ASSERT_EQ(chosen.size(), kMaxProcesses);
  std::vector<std::uint32_t> pids;
  std::vector<float> cpu;
  for (const auto& p : chosen) pids.push_back(p.pid), cpu.push_back(p.cpu);
  EXPECT_EQ(pids, (std::vector<std::uint32_t>{31, 22, 13, 4,  26, 17, 8,  30, 21, 12, 3,  25, 16,
                                              7,  29, 20, 11, 2,  24, 15, 6,  28, 19, 10, 1}));
  EXPECT_FLOAT_EQ(cpu.front(), 45.0f);
  EXPECT_FLOAT_EQ(cpu[1], 30.0f);
  EXPECT_FLOAT_EQ(cpu.back(), 7.0f);
  // Equal use keeps the table's order.
  std::vector<sysinfo::ProcessSample> same = {{9, "a", 'S', 5, 0}, {3, "b", 'S', 5, 0}};
  auto tied = choose_busiest({}, same, 1.0, 100);
  ASSERT_EQ(tied.size(), 2u);
  EXPECT_EQ(tied[0].pid, 9u);
}

TEST(SystemCpu, UsageOverTheFixtureAndLive) {
  auto before = sysinfo::read_cpu_ticks(kFixtures / "before");
  auto after = sysinfo::read_cpu_ticks(kFixtures / "after");
  ASSERT_EQ(before.size(), 2u);
  auto usage = sysinfo::cpu_usage(before, after);
  EXPECT_EQ(usage, (std::vector<float>{50.0f, 0.0f}));
  auto stats = cpu_stats(kFixtures / "after", 0ms);
  EXPECT_EQ(encode(stats).dump(),
            R"({"per_core":[0.0,0.0],"load_avg":[0.52,0.58,0.59],"core_count":2})");
  auto live = system_cpu_stats();
  EXPECT_EQ(live.core_count, live.per_core.size());
  EXPECT_GT(live.core_count, 0u);
  for (float u : live.per_core) {
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 100.0f);
  }
  auto empty = cpu_stats("/no/such/root", 0ms);
  EXPECT_EQ(empty.core_count, 0u);
}

TEST(SystemKill, KillsARealChildAndRefusesOtherIds) {
  pid_t child = -1;
  char sleep_path[] = "/bin/sleep";
  char arg[] = "30";
  char* argv[] = {sleep_path, arg, nullptr};
  ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, nullptr), 0);
  ASSERT_TRUE(system_kill_process(static_cast<std::uint32_t>(child)));
  // The answer came once the child was over: it is a zombie waiting for us, not running.
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find(") Z "), std::string::npos) << text;
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);

  // 0 would signal our own group, 4294967295 would reach kill() as -1 (every process).
  for (std::uint32_t pid : {0u, 4194305u, 2147483648u, 4294967295u}) {
    auto r = system_kill_process(pid);
    ASSERT_FALSE(r) << pid;
    EXPECT_EQ(r.error().message, "Process with PID " + std::to_string(pid) + " not found");
  }
  // The session's first process and the back end itself are never signalled, root or not.
  for (std::uint32_t pid : {1u, static_cast<std::uint32_t>(::getpid())}) {
    auto r = system_kill_process(pid);
    ASSERT_FALSE(r) << pid;
    EXPECT_EQ(r.error().message,
              "Process with PID " + std::to_string(pid) + " cannot be stopped from VESK");
  }
  // A process of the fixture table that the system does not have cannot be signalled.
  auto r = kill_process(kFixtures / "after", 88);
  if (::kill(88, 0) != 0 && errno == ESRCH) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Failed to kill process 88");
  }
}

TEST(SystemKill, AProcessThatStaysAfterTheSignalIsAFailure) {
  pid_t child = -1;
  char sleep_path[] = "/bin/sleep";
  char arg[] = "30";
  char* argv[] = {sleep_path, arg, nullptr};
  ASSERT_EQ(::posix_spawn(&child, "/bin/sleep", nullptr, nullptr, argv, nullptr), 0);
  // A table in which the child goes on sleeping whatever it is sent.
  testing::TempHome root;
  auto dir = root.path() / "proc" / std::to_string(child);
  std::filesystem::create_directories(dir);
  testing::write_text(dir / "stat", std::to_string(child) +
                                        " (sleep) D 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 1 1 1");
  auto r =
      kill_process(root.path(), static_cast<std::uint32_t>(child), std::chrono::milliseconds(50));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Failed to kill process " + std::to_string(child) +
                                   ": it is still running (" + sysinfo::state_name('D') + ")");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
}

TEST(SystemMemoryDisk, FixtureFigures) {
  auto stats = memory_disk(kFixtures / "after");
  EXPECT_EQ(stats.total_memory, 16000000ull * 1024);
  EXPECT_EQ(stats.available_memory, 12000000ull * 1024);
  EXPECT_EQ(stats.used_memory, 4000000ull * 1024);
  EXPECT_EQ(stats.total_swap, 4000000ull * 1024);
  EXPECT_EQ(stats.used_swap, 1000000ull * 1024);
  // proc and tmpfs are not disks; a mount point that cannot be read is left out.
  ASSERT_EQ(stats.disks.size(), 2u);
  EXPECT_EQ(stats.disks[0].mount, "/");
  EXPECT_EQ(stats.disks[0].fs_type, "ext4");
  EXPECT_EQ(stats.disks[1].mount, "/mnt/with space");
  EXPECT_GT(stats.disks[0].total, 0u);
  EXPECT_LE(stats.disks[0].available, stats.disks[0].total);
  auto none = memory_disk("/no/such/root");
  EXPECT_EQ(encode(none).dump(),
            R"({"total_memory":0,"used_memory":0,"available_memory":0,"total_swap":0,)"
            R"("used_swap":0,"disks":[]})");
  EXPECT_GT(system_memory_disk().total_memory, 0u);
}

TEST(SystemNetwork, CumulativeCounters) {
  auto stats = network_stats(kFixtures / "after");
  EXPECT_EQ(encode(stats).dump(),
            R"({"interfaces":[{"name":"lo","received":123456,"transmitted":123456},)"
            R"({"name":"eth0","received":98765432,"transmitted":12345678}]})");
  auto live = system_network_stats();
  bool has_lo = false;
  for (auto& i : live.interfaces) has_lo = has_lo || i.name == "lo";
  EXPECT_TRUE(has_lo);
}

}  // namespace
}  // namespace vesk
