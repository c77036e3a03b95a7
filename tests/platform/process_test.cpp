#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/fake_bin.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::FakeBin;
using testing::FakePath;
using testing::read_text;

// Waits (up to about thirty seconds) until the process is gone or a zombie.
bool ends(pid_t pid) {
  for (int i = 0; i < 1500; ++i) {
    auto stat = read_text("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty() || stat.find(") Z") != std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Waits (up to about ten seconds) for a file the child writes, and gives its text.
std::string wait_for_text(const std::filesystem::path& file) {
  for (int i = 0; i < 500; ++i) {
    auto text = read_text(file);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(20ms);
  }
  return {};
}

TEST(RunProcess, CapturesBothStreamsAndTheExitStatus) {
  FakeBin bin;
  bin.add("speak", "printf 'out:%s' \"$1\"; printf 'err' >&2; exit 3");
  FakePath path(bin);
  auto r = run_process({.argv = {"speak", "a b"}});
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_TRUE(r->exited);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_FALSE(r->success());
  EXPECT_EQ(r->out, "out:a b");
  EXPECT_EQ(r->err, "err");
}

TEST(RunProcess, ArgumentsReachTheChildLiterally) {
  FakeBin bin;
  bin.add_recording("echoer");
  FakePath path(bin);
  auto marker = bin.scratch() / "x";
  std::string hostile = "$(touch " + marker.string() + "); `touch " + marker.string() + "`";
  ASSERT_TRUE(run_process({.argv = {"echoer", hostile, "-n", ""}}));
  auto calls = bin.calls("echoer");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{hostile, "-n", ""}));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(RunProcess, LargeOutputOnBothStreamsDoesNotHang) {
  FakeBin bin;
  // 200 KB on standard error while standard output also fills: a reader that drains one
  // stream after the other deadlocks here.
  bin.add("noisy",
          "i=0; while [ $i -lt 4000 ]; do "
          "echo 'eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee' >&2; "
          "echo 'ooooooooooooooooooooooooooooooooooooooooooooooooo'; i=$((i+1)); done");
  FakePath path(bin);
  auto r = run_process({.argv = {"noisy"}, .timeout = 20s});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->err.size(), 200000u);
  EXPECT_EQ(r->out.size(), 200000u);
}

// A child printing without end costs the cap, not what it prints: the rest is read and
// dropped, so the child still runs to its end.
TEST(RunProcess, KeepsAtMostTheCapOfEachStream) {
  FakeBin bin;
  bin.add("flood", "head -c 67108864 /dev/zero; head -c 3000000 /dev/zero >&2; echo done >&2");
  FakePath path(bin);
  auto r = run_process({.argv = {"flood"}, .output_cap = 1 << 20});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success());
  EXPECT_EQ(r->out.size(), 1u << 20);
  EXPECT_TRUE(r->out_cut);
  EXPECT_EQ(r->err.size(), 1u << 20);
  EXPECT_TRUE(r->err_cut);

  auto whole = run_process({.argv = {"sh", "-c", "printf abc"}, .output_cap = 3});
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->out, "abc");
  EXPECT_FALSE(whole->out_cut);
  EXPECT_EQ(kDefaultOutputCap, std::size_t{8} << 20);
}

TEST(RunProcess, FeedsLargeStandardInput) {
  std::string input(3 * 1024 * 1024, 'x');
  auto r = run_process({.argv = {"/bin/cat"}, .stdin_text = input});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.size(), input.size());
  // A child that never reads its input must not break us either.
  auto r2 = run_process({.argv = {"/bin/true"}, .stdin_text = input});
  ASSERT_TRUE(r2);
  EXPECT_TRUE(r2->success());
}

TEST(RunProcess, WithoutInputTheChildReadsNothing) {
  auto r = run_process({.argv = {"/bin/cat"}, .timeout = 5s});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->timed_out);
  EXPECT_EQ(r->out, "");
}

TEST(RunProcess, TimeOutKillsTheWholeGroup) {
  FakeBin bin;
  auto pidfile = bin.scratch() / "grandchild";
  bin.add("stuck", "sleep 30 & echo $! > '" + pidfile.string() + "'; echo started; wait");
  FakePath path(bin);
  auto start = std::chrono::steady_clock::now();
  auto r = run_process({.argv = {"stuck"}, .timeout = 300ms});
  auto took = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->timed_out);
  EXPECT_FALSE(r->exited);
  EXPECT_EQ(r->term_signal, SIGKILL);
  EXPECT_EQ(r->out, "started\n");
  // Well short of the 30 s the children would hold a wait for their streams, on any load.
  EXPECT_LT(took, 15s);
  // The grandchild is gone (or at most a zombie waiting for init).
  EXPECT_TRUE(ends(std::stoi(read_text(pidfile))));
}

TEST(RunProcess, ChildThatClosesItsStreamsStillHonoursTheTimeOut) {
  auto r = run_process({.argv = {"/bin/sh", "-c", "exec >&- 2>&-; sleep 30"}, .timeout = 300ms});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->timed_out);
}

// A child that leaves a process behind holding its streams has still ended: the run
// answers with what the child wrote, and does not wait for the straggler or its bound.
TEST(RunProcess, EndsWithTheChildNotWithAStragglerHoldingItsStreams) {
  FakeBin bin;
  auto pidfile = bin.scratch() / "straggler";
  bin.add("leaver", "sleep 3600 & echo $! > '" + pidfile.string() + "'; echo done; exit 4");
  FakePath path(bin);
  auto r = run_process({.argv = {"leaver"}, .timeout = 120s});
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->timed_out);
  EXPECT_TRUE(r->exited);
  EXPECT_EQ(r->exit_code, 4);
  EXPECT_EQ(r->out, "done\n");
  pid_t straggler = std::stoi(read_text(pidfile));
  ::kill(straggler, SIGKILL);
  EXPECT_TRUE(ends(straggler));
}

// A child that prints without pause still meets its limit, and the limit's error names it.
TEST(RunProcess, ALimitPassedIsAnErrorNamingTheProgram) {
  FakeBin bin;
  bin.add("stuck", "exec sleep 3600");
  bin.add("chatty", "exec yes");
  FakePath path(bin);
  auto stuck = run_process_in_time({.argv = {"stuck"}, .timeout = 200ms});
  ASSERT_FALSE(stuck);
  EXPECT_EQ(stuck.error().message, "stuck did not finish within 200 ms and was stopped");
  auto chatty = run_process_in_time({.argv = {"chatty"}, .timeout = 2s, .output_cap = 1 << 16});
  ASSERT_FALSE(chatty);
  EXPECT_EQ(chatty.error().message, "chatty did not finish within 2 s and was stopped");
  auto quick = run_process_in_time({.argv = {"/bin/echo", "hi"}});
  ASSERT_TRUE(quick);
  EXPECT_EQ(quick->out, "hi\n");
}

// Forks a runner that starts `waiter` (which writes its pid to `pidfile` and sleeps) through
// `start`, kills the runner with SIGKILL once the waiter runs, and gives the waiter's pid
// (0 when it never wrote it).
pid_t waiter_of_killed_runner(FakeBin& bin, const std::function<void()>& start) {
  auto pidfile = bin.scratch() / "waiter.pid";
  std::filesystem::remove(pidfile);
  bin.add("waiter", "echo $$ > '" + pidfile.string() + "'; exec sleep 3600");
  pid_t runner = ::fork();
  if (runner == 0) {
    start();
    ::pause();
    ::_exit(0);
  }
  auto text = wait_for_text(pidfile);
  ::kill(runner, SIGKILL);
  int status = 0;
  ::waitpid(runner, &status, 0);
  return text.empty() ? 0 : std::stoi(text);
}

// However we end (here a kill -9 of the process that ran it), the child ends with us.
TEST(RunProcess, TheChildEndsWhenWeAreKilled) {
  FakeBin bin;
  FakePath path(bin);
  pid_t child = waiter_of_killed_runner(
      bin, [] { (void)run_process({.argv = {"waiter"}, .timeout = 3600s}); });
  ASSERT_GT(child, 0);
  bool gone = ends(child);
  if (!gone) ::kill(child, SIGKILL);
  EXPECT_TRUE(gone);
}

TEST(StartProcess, AChildThatEndsWithUsDiesWithUsAndOthersDoNot) {
  FakeBin bin;
  FakePath path(bin);
  for (bool ends_with_parent : {true, false}) {
    pid_t child = waiter_of_killed_runner(bin, [&] {
      (void)start_process({.argv = {"waiter"}, .ends_with_parent = ends_with_parent});
    });
    ASSERT_GT(child, 0);
    if (ends_with_parent) {
      EXPECT_TRUE(ends(child));
    } else {
      EXPECT_EQ(::kill(child, 0), 0);
    }
    ::kill(child, SIGKILL);
  }
}

TEST(RunProcess, StartFailuresAreIoErrors) {
  FakeBin bin;
  testing::write_text(bin.dir() / "plain", "not executable");
  FakePath path(bin, "");
  for (const char* name : {"no-such-program", "plain", "/no/such/path"}) {
    auto r = run_process({.argv = {name}});
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().kind, ErrorKind::Io);
    EXPECT_EQ(r.error().message, "No such file or directory (os error 2)") << name;
  }
  EXPECT_FALSE(run_process({.argv = {}}));
  auto in_missing_dir = run_process({.argv = {"/bin/true"}, .cwd = "/no/such/dir"});
  ASSERT_FALSE(in_missing_dir);
  EXPECT_EQ(in_missing_dir.error().kind, ErrorKind::Io);
}

TEST(RunProcess, WorkingFolderAndEnvironment) {
  FakeBin bin;
  testing::ScopedEnv drop("VESK_TEST_DROP", "present");
  testing::ScopedEnv keep("VESK_TEST_KEEP", "kept");
  auto r = run_process({.argv = {"/bin/sh", "-c",
                                 "pwd; echo \"${VESK_TEST_DROP-unset}\" \"$VESK_TEST_KEEP\" "
                                 "\"$VESK_TEST_SET\""},
                        .cwd = bin.scratch(),
                        .env_set = {{"VESK_TEST_SET", "set"}},
                        .env_unset = {"VESK_TEST_DROP"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, bin.scratch().string() + "\nunset kept set\n");
}

TEST(RunProcess, StandinsComeFirstOnTheChildsPath) {
  FakeBin standins;
  standins.add("pmset", "echo standin; echo \"$PATH\"");
  FakeBin fakes;
  fakes.add("pmset", "echo fake");
  FakePath path(fakes);
  {
    testing::ScopedEnv on("VESK_STANDINS_DIR", standins.dir().string());
    auto r = run_process({.argv = {"pmset"}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->out, "standin\n" + standins.dir().string() + ":" + fakes.dir().string() +
                          ":/usr/bin:/bin\n");
    EXPECT_EQ(find_in_path("pmset"), standins.dir() / "pmset");
  }
  // FakePath leaves VESK_STANDINS_DIR empty: the stand-ins are off.
  auto r = run_process({.argv = {"pmset"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "fake\n");
  EXPECT_EQ(find_in_path("pmset"), fakes.dir() / "pmset");
  EXPECT_EQ(find_in_path("no-such-program"), std::nullopt);
}

TEST(StartProcess, ReturnsAtOnceAndLeavesNoZombie) {
  FakeBin bin;
  auto done = bin.scratch() / "done";
  bin.add("quick", "echo ran > '" + done.string() + "'");
  FakePath path(bin);
  auto started = start_process({.argv = {"quick"}});
  ASSERT_TRUE(started) << started.error().message;
  auto proc = "/proc/" + std::to_string(*started) + "/stat";
  bool reaped = false;
  for (int i = 0; i < 3000 && !reaped; ++i) {
    reaped = !std::filesystem::exists(proc);
    if (!reaped) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(reaped) << read_text(proc);
  EXPECT_EQ(read_text(done), "ran\n");

  // It does not wait for the child's end: the child is still running when it returns.
  auto sleeper = start_process({.argv = {"/bin/sleep", "30"}});
  ASSERT_TRUE(sleeper);
  auto stat = read_text("/proc/" + std::to_string(*sleeper) + "/stat");
  EXPECT_FALSE(stat.empty() || stat.find(") Z") != std::string::npos) << stat;
  ::kill(*sleeper, SIGKILL);

  auto missing = start_process({.argv = {"no-such-program"}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, ErrorKind::Io);
}

TEST(StartProcess, StartedChildHoldsNoneOfOurStreams) {
  // A child left running must not keep our stdout or stderr open: whoever waits for their
  // end (a pipe, a test runner) would otherwise wait for the child too.
  auto started = start_process({.argv = {"/bin/sleep", "1"}});
  ASSERT_TRUE(started);
  for (int fd : {0, 1, 2}) {
    auto link = "/proc/" + std::to_string(*started) + "/fd/" + std::to_string(fd);
    EXPECT_EQ(std::filesystem::read_symlink(link), "/dev/null") << fd;
  }
}

}  // namespace
}  // namespace vesk
