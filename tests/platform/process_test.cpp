#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "support/fake_bin.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using testing::FakeBin;
using testing::FakePath;
using testing::read_text;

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
  EXPECT_LT(took, 5s);
  pid_t grandchild = std::stoi(read_text(pidfile));
  // The grandchild is gone (or at most a zombie waiting for init).
  bool gone = false;
  for (int i = 0; i < 1500 && !gone; ++i) {
    auto stat = read_text("/proc/" + std::to_string(grandchild) + "/stat");
    gone = stat.empty() || stat.find(") Z") != std::string::npos;
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone);
}

TEST(RunProcess, ChildThatClosesItsStreamsStillHonoursTheTimeOut) {
  auto r = run_process({.argv = {"/bin/sh", "-c", "exec >&- 2>&-; sleep 30"}, .timeout = 300ms});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->timed_out);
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
