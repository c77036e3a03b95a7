// Files that are renamed into place (the wallet key file, a backup's copies, a restore's
// staged copies) must reach the disk before their rename: otherwise a crash right after it
// can leave the name pointing at an empty file. Checked on the real driver's system calls.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::TempHome;

struct Trace {
  testing::ProcessOutput run;
  std::vector<std::string> lines;
};

// The driver under strace, which names each descriptor's file (-y).
Trace traced(const TempHome& home, const std::vector<std::string>& requests) {
  auto log = home.path() / "trace.txt";
  std::map<std::string, std::string> env{
      {"HOME", home.path().string()},
      {"VESK_INVOKE_CREDENTIALS", (home.path() / "credentials.json").string()},
      {"PATH", "/usr/bin:/bin"},
      // LeakSanitizer stops a sanitized driver that runs under a tracer.
      {"ASAN_OPTIONS", "detect_leaks=0"}};
  std::string input;
  for (const auto& r : requests) input += r + "\n";
  Trace t;
  t.run =
      testing::run_program({"/usr/bin/strace", "-f", "-qq", "-y", "-o", log.string(), "-e",
                            "trace=fsync,fdatasync,rename,renameat,renameat2", VESK_INVOKE_PATH},
                           env, input);
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) t.lines.push_back(line);
  return t;
}

// The index of the first line that holds every one of `parts`, from `from` on; -1 for none.
long find_line(const std::vector<std::string>& lines, std::initializer_list<std::string> parts,
               long from = 0) {
  for (auto i = static_cast<std::size_t>(from); i < lines.size(); ++i) {
    bool all = true;
    for (const auto& p : parts) all = all && lines[i].find(p) != std::string::npos;
    if (all) return static_cast<long>(i);
  }
  return -1;
}

// The file names renamed to `to` (a path ending), with the line of each rename.
std::vector<std::pair<long, std::string>> renames_to(const std::vector<std::string>& lines,
                                                     const std::string& to) {
  std::vector<std::pair<long, std::string>> out;
  std::regex call(R"re(rename(?:at2?)?\((?:[^,]*, )?"([^"]+)", (?:[^,]*, )?"([^"]+)")re");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    if (std::regex_search(lines[i], m, call) && std::string(m[2]).ends_with(to))
      out.emplace_back(static_cast<long>(i), m[1]);
  }
  return out;
}

// Every rename to `to` comes after a flush of the file (or of each file in the folder) it
// moves.
void expect_flushed_before_rename(const Trace& t, const std::string& to,
                                  const std::vector<std::string>& inside = {""}) {
  auto moves = renames_to(t.lines, to);
  ASSERT_FALSE(moves.empty()) << "no rename to " << to;
  for (const auto& [at, from] : moves) {
    for (const auto& file : inside) {
      std::string flushed = "<" + from + file + ">";
      auto sync = find_line(t.lines, {"sync(", flushed});
      EXPECT_GE(sync, 0) << from + file << " was never flushed";
      EXPECT_LT(sync, at) << from + file << " was flushed only after its rename";
    }
  }
}

TEST(DurableWrites, FilesReachTheDiskBeforeTheirRename) {
  TempHome home;
  const std::string key(64, 'c');
  auto first = traced(
      home, {R"({"cmd":"bootstrap_app","args":{"username":"alice","pin":"2468","deviceName":"d"}})",
             R"({"cmd":"store_wallet_key","args":{"privateKeyHex":")" + key + R"("}})",
             R"({"cmd":"export_encrypted_backup"})"});
  // scripts/test.sh asks for the check: there a machine that cannot trace fails it, since a
  // dropped flush would otherwise pass unseen.
  if (first.lines.empty()) {
    if (std::getenv("VESK_TEST_REQUIRE_STRACE"))
      FAIL() << "strace cannot trace here: " << first.run.err;
    GTEST_SKIP() << "strace cannot trace here: " << first.run.err;
  }
  auto replies = first.run.lines();
  ASSERT_EQ(replies.size(), 3u) << first.run.err;
  auto backup = Json::parse(replies[2])["value"]["backupDir"].get<std::string>();

  expect_flushed_before_rename(first, "/wallet.key.enc");
  expect_flushed_before_rename(first, backup, {"/vesk.db", "/audit.log"});

  auto second = traced(
      home, {R"({"cmd":"verify_pin","args":{"pin":"2468"}})",
             R"({"cmd":"restore_encrypted_backup","args":{"backupDir":")" + backup + R"("}})"});
  auto answers = second.run.lines();
  ASSERT_EQ(answers.size(), 2u) << second.run.err;
  EXPECT_EQ(Json::parse(answers[1]), Json::parse(R"({"ok":true,"value":true})"));
  expect_flushed_before_rename(second, "/.vesk-v2/vesk.db");
  expect_flushed_before_rename(second, "/.vesk-v2/audit.log");
  expect_flushed_before_rename(second, "/.vesk-v2/restore.swap");
}

}  // namespace
}  // namespace vesk
