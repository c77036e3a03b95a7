// Commands killed at each point where they flush to disk or write (strace delivers SIGKILL
// at the Nth such call): whatever the point, the next start finds a store that works.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using testing::TempHome;

std::string bootstrap(const std::string& pin) {
  return R"({"cmd":"bootstrap_app","args":{"username":"u","pin":")" + pin +
         R"(","deviceName":"d"}})";
}

bool pin_opens(const TempHome& home, const std::string& pin) {
  auto run =
      testing::run_invoke(home.path(), {R"({"cmd":"verify_pin","args":{"pin":")" + pin + R"("}})"});
  auto lines = run.lines();
  EXPECT_EQ(lines.size(), 1u) << run.err;
  return !lines.empty() && Json::parse(lines[0]) == Json::parse(R"({"ok":true,"value":true})");
}

// The driver running `requests`, killed at its `nth` call of one of `calls`; exit code 137
// when it was.
testing::ProcessOutput killed_at(const TempHome& home, const std::string& calls, int nth,
                                 const std::vector<std::string>& requests) {
  std::string input;
  for (const auto& r : requests) input += r + "\n";
  return testing::run_program(
      {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + calls, "-e",
       "inject=" + calls + ":signal=SIGKILL:when=" + std::to_string(nth), VESK_INVOKE_PATH},
      {{"HOME", home.path().string()},
       {"VESK_INVOKE_CREDENTIALS", (home.path() / "credentials.json").string()},
       {"PATH", "/usr/bin:/bin"},
       // LeakSanitizer stops a sanitized driver that runs under a tracer.
       {"ASAN_OPTIONS", "detect_leaks=0"}},
      input);
}

// scripts/test.sh asks for these checks: there a machine that cannot trace fails them.
void cannot_trace(const testing::ProcessOutput& run) {
  if (std::getenv("VESK_TEST_REQUIRE_STRACE")) FAIL() << "strace cannot trace here: " << run.err;
  GTEST_SKIP() << "strace cannot trace here: " << run.err;
}

TEST(CrashPoints, APinChangeKilledAtAnySyncLeavesTheOldOrTheNewPin) {
  int kills = 0;
  for (int nth = 1; nth <= 60; ++nth) {
    TempHome home;
    auto first = testing::run_invoke(home.path(), {bootstrap("1111")});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    auto changed = killed_at(home, "fsync,fdatasync", nth, {bootstrap("2222")});
    if (changed.exit_code == 0) {  // past the last flush: the change is whole
      ASSERT_EQ(changed.lines().size(), 1u);
      EXPECT_TRUE(pin_opens(home, "2222"));
      break;
    }
    if (changed.exit_code != 137) return cannot_trace(changed);
    ++kills;
    bool old_pin = pin_opens(home, "1111");
    bool new_pin = pin_opens(home, "2222");
    EXPECT_TRUE(old_pin || new_pin) << "killed at sync " << nth << ": no PIN opens the app";
    EXPECT_FALSE(old_pin && new_pin) << "killed at sync " << nth;
  }
  EXPECT_GE(kills, 2) << "the start and the PIN change each commit";
}

// The tests' stand-in for the credential store is a file; emptied by a kill, it would lose
// the master key and every later start would seal with a new one.
TEST(CrashPoints, TheStandInCredentialFileStaysWholeAfterAKillAtAnyWrite) {
  TempHome home;
  const auto file = home.path() / "credentials.json";
  auto wallet_key = [](char digit) {
    return R"({"cmd":"store_wallet_key","args":{"privateKeyHex":")" + std::string(64, digit) +
           R"("}})";
  };
  auto first = testing::run_invoke(home.path(), {bootstrap("1111"), wallet_key('a')});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  auto stored_master = [&] {
    std::ifstream in(file);
    auto j = Json::parse(in, nullptr, false);
    return j.is_object() ? j["entries"].value("master_key", "") : std::string();
  };
  const std::string master = stored_master();
  ASSERT_FALSE(master.empty());
  int kills = 0;
  for (int nth = 1; nth <= 400; ++nth) {
    auto run = killed_at(home, "write", nth, {wallet_key('b')});
    if (run.exit_code == 0) break;
    if (run.exit_code != 137) return cannot_trace(run);
    ++kills;
    EXPECT_EQ(stored_master(), master) << "killed at write " << nth;
  }
  EXPECT_GE(kills, 2);
}

}  // namespace
}  // namespace vesk
