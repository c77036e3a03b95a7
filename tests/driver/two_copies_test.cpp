// Two copies of the app on one data directory, as two drivers started side by side: what
// one writes never breaks what the other wrote.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::run_invoke;
using testing::TempHome;

const std::string kBootstrap =
    R"({"cmd":"bootstrap_app","args":{"username":"alice","pin":"2468","deviceName":"d"}})";

std::vector<std::string> repeated(const std::string& line, int n) {
  return std::vector<std::string>(static_cast<std::size_t>(n), line);
}

int count_ok(const testing::ProcessOutput& out) {
  int ok = 0;
  for (const auto& line : out.lines()) {
    auto reply = Json::parse(line);
    if (reply.value("ok", false))
      ++ok;
    else
      ADD_FAILURE() << line;
  }
  return ok;
}

TEST(TwoCopies, AuditAppendsFromBothStayOneChain) {
  TempHome home;
  ASSERT_EQ(count_ok(run_invoke(home.path(), {kBootstrap})), 1);
  constexpr int kEach = 3000;
  testing::ProcessOutput a, b;
  std::thread first([&] { a = run_invoke(home.path(), repeated(R"({"cmd":"lock_app"})", kEach)); });
  std::thread second(
      [&] { b = run_invoke(home.path(), repeated(R"({"cmd":"lock_app"})", kEach)); });
  first.join();
  second.join();
  EXPECT_EQ(count_ok(a), kEach) << a.err;
  EXPECT_EQ(count_ok(b), kEach) << b.err;
  auto report = Json::parse(
      run_invoke(home.path(), {R"({"cmd":"verify_audit_chain"})"}).lines().at(0))["value"];
  EXPECT_EQ(report["valid"], true) << report["issues"].dump().substr(0, 400);
  EXPECT_EQ(report["issues"].size(), 0u);
  EXPECT_EQ(report["totalEntries"], 1 + 2 * kEach);
}

TEST(TwoCopies, StoringTheWalletKeyAtOnceLeavesAWholeKeyFile) {
  TempHome home;
  ASSERT_EQ(count_ok(run_invoke(home.path(), {kBootstrap})), 1);
  // Each copy keeps its own credential file holding the one master key, so only the data
  // directory is shared.
  auto shared = home.path() / "credentials.json";
  auto own_a = home.path() / "a.json", own_b = home.path() / "b.json";
  fs::copy_file(shared, own_a);
  fs::copy_file(shared, own_b);
  const std::string key_a(64, 'a'), key_b(64, 'b');
  auto store = [](const std::string& key) {
    return R"({"cmd":"store_wallet_key","args":{"privateKeyHex":")" + key + R"("}})";
  };
  constexpr int kEach = 300;
  auto wallet = home.data_dir() / "wallet.key.enc";
  std::atomic<int> running = 2;
  testing::ProcessOutput a, b;
  std::thread first([&] {
    a = run_invoke(home.path(), repeated(store(key_a), kEach),
                   {{"VESK_INVOKE_CREDENTIALS", own_a.string()}});
    --running;
  });
  std::thread second([&] {
    b = run_invoke(home.path(), repeated(store(key_b), kEach),
                   {{"VESK_INVOKE_CREDENTIALS", own_b.string()}});
    --running;
  });
  // Watched while both write: the key file is never seen short.
  std::set<std::uintmax_t> sizes;
  while (running > 0) {
    std::error_code ec;
    auto size = fs::file_size(wallet, ec);
    if (!ec) sizes.insert(size);
  }
  first.join();
  second.join();
  EXPECT_EQ(count_ok(a), kEach) << a.err;
  EXPECT_EQ(count_ok(b), kEach) << b.err;
  EXPECT_EQ(sizes.size(), 1u) << ::testing::PrintToString(sizes);
  // No temporary file is left, and the file holds one of the two keys whole (read through
  // a credential store without the wallet entry, so the file is what answers).
  for (const auto& entry : fs::directory_iterator(home.data_dir()))
    EXPECT_FALSE(entry.path().filename().string().starts_with("wallet.key.enc.tmp"))
        << entry.path();
  auto loaded =
      Json::parse(run_invoke(home.path(), {R"({"cmd":"load_wallet_key"})"}).lines().at(0));
  EXPECT_TRUE(loaded["value"] == key_a || loaded["value"] == key_b) << loaded.dump();
}

TEST(TwoCopies, LeftoversOfAnInterruptedCommandGoAtStartUp) {
  TempHome home;
  ASSERT_EQ(count_ok(run_invoke(home.path(), {kBootstrap})), 1);
  auto data = home.data_dir();
  const char* leftovers[] = {"vesk.db.restore-1b2c", "audit.log.restore-1b2c",
                             "vesk.db.restore-1b2c-wal", "wallet.key.enc.tmp",
                             "wallet.key.enc.tmp.Ab12Cd"};
  auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const char* name : leftovers) {
    std::ofstream(data / name) << "partial";
    fs::last_write_time(data / name, an_hour_ago);
  }
  // Not ours, or one that another copy of the app may still be writing.
  for (const char* name : {"notes.restore-kept", "wallet.key.enc.tmp.Fresh1"}) {
    std::ofstream(data / name) << "kept";
    if (name[0] == 'n') fs::last_write_time(data / name, an_hour_ago);
  }
  ASSERT_EQ(count_ok(run_invoke(home.path(), {R"({"cmd":"app_status"})"})), 1);
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(data / name)) << name;
  EXPECT_TRUE(fs::exists(data / "notes.restore-kept"));
  EXPECT_TRUE(fs::exists(data / "wallet.key.enc.tmp.Fresh1"));
  EXPECT_TRUE(fs::exists(data / "vesk.db"));
}

}  // namespace
}  // namespace vesk
