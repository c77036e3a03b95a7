// The registration, lock and unlock flow as the front end meets it: through the
// command-line driver, one process per start of the app.

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/base64.h"
#include "lib/db.h"
#include "base/json.h"
#include "lib/vault.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using testing::run_invoke;
using testing::TempHome;

// Keeps the replies in request order, so the tests pick them by index; the size checks come first
// because an index past the end would be undefined.
std::vector<Json> replies(const testing::ProcessOutput& out) {
  std::vector<Json> result;
  for (const auto& line : out.lines()) result.push_back(Json::parse(line));
  return result;
}

// Both runs share one home directory but are separate processes, so whatever the second run knows
// about the account was read back from stored data.
TEST(StoreFlow, RegisterLockUnlockAcrossRestarts) {
  TempHome home;
  const std::string key(64, 'c');
  auto first = replies(run_invoke(
      home.path(),
      {R"({"cmd":"app_status"})",
       R"({"cmd":"bootstrap_app","args":{"username":" Alice ","pin":"2468","deviceName":"vesk-desktop"}})",
       R"({"cmd":"store_wallet_key","args":{"privateKeyHex":")" + key + R"("}})",
       R"({"cmd":"list_agents"})", R"({"cmd":"lock_app"})", R"({"cmd":"list_agents"})"}));
  ASSERT_EQ(first.size(), 6u);
  EXPECT_EQ(first[0]["value"]["initialized"], false);
  // The bootstrap reply has the blanks around the name trimmed and its case kept; the status after
  // the restart gives the same name in lower case.
  EXPECT_EQ(first[1]["value"]["username"], "Alice");
  EXPECT_EQ(first[2], Json::parse(R"({"ok":true,"value":true})"));
  EXPECT_EQ(first[3]["ok"], true) << "bootstrap unlocks";
  // The same list_agents call succeeded two requests earlier, so lock_app alone makes the
  // difference.
  EXPECT_EQ(first[5], Json::parse(R"({"ok":false,"error":"App is locked"})"));

  // A restart starts locked; the PIN opens it, and the wallet key is still there.
  auto second = replies(run_invoke(
      home.path(),
      {R"({"cmd":"app_status"})", R"({"cmd":"load_wallet_key"})",
       R"({"cmd":"verify_pin","args":{"pin":"2468 "}})",
       R"({"cmd":"verify_pin","args":{"pin":"2468"}})", R"({"cmd":"app_status"})",
       R"({"cmd":"get_audit_tail","args":{"limit":10}})", R"({"cmd":"verify_audit_chain"})"}));
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(second[0]["value"]["locked"], true);
  EXPECT_EQ(second[0]["value"]["username"], "alice");
  // An equal id shows that the device identity is loaded at start-up and not made anew by each
  // process.
  EXPECT_EQ(second[0]["value"]["deviceId"], first[1]["value"]["deviceId"]);
  // This request comes before any verify_pin, so load_wallet_key answers while the app is still
  // locked.
  EXPECT_EQ(second[1]["value"], key);
  // A PIN is compared as typed: the trailing blank makes it wrong, and the call still succeeds
  // with the value false.
  EXPECT_EQ(second[2]["value"], false);
  EXPECT_EQ(second[3]["value"], true);
  EXPECT_EQ(second[4]["value"]["locked"], false);
  // Each entry of the tail is a string that itself holds JSON, so it is parsed a second time to
  // reach its event name.
  std::vector<std::string> events;
  for (const auto& line : second[5]["value"])
    events.push_back(Json::parse(line.get<std::string>())["event"]);
  // Oldest first, across both processes. Storing or loading the wallet key, listing agents and the
  // wrong PIN add no entry, which is why the chain below counts 3.
  EXPECT_EQ(events, (std::vector<std::string>{"bootstrap_app", "lock", "unlock"}));
  EXPECT_EQ(second[6]["value"]["valid"], true);
  EXPECT_EQ(second[6]["value"]["totalEntries"], 3);
}

TEST(StoreFlow, UnknownAndMalformedCalls) {
  TempHome home;
  auto out = replies(run_invoke(home.path(), {R"({"cmd":"get_audit_tail","args":{"limit":-1}})",
                                              R"({"cmd":"verify_pin","args":{}})"}));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]["ok"], false);
  // Only the argument's name is looked for, so the rest of the message may change freely.
  EXPECT_NE(out[0]["error"].get<std::string>().find("`limit`"), std::string::npos);
  EXPECT_NE(out[1]["error"].get<std::string>().find("`pin`"), std::string::npos);
}

// The master key in the real Secret Service of the test session: a bootstrap in one process
// seals the identity under the key that the keyring then holds.
TEST(StoreFlow, MasterKeyLivesInTheSecretService) {
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus) GTEST_SKIP() << "no session bus; run inside dbus-run-session with a keyring daemon";
  TempHome home;
  // The driver needs the bus address so that it writes to the same keyring that this process reads
  // afterwards.
  auto out = replies(
      run_invoke(home.path(),
                 {R"({"cmd":"bootstrap_app","args":{"username":"a","pin":"1","deviceName":"d"}})"},
                 {{"VESK_INVOKE_CREDENTIALS", ""}, {"DBUS_SESSION_BUS_ADDRESS", bus}}));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0]["ok"], true) << out[0].dump();

  auto store = secret_service_credentials();
  auto entry = store.entry("gdhc.qxqmipq", "master_key");
  ASSERT_TRUE(entry);
  auto text = store.read(*entry);
  // Two layers are checked: the read itself must succeed, and it must have found a value.
  ASSERT_TRUE(text && text->has_value());
  auto key = base64_decode(**text);
  ASSERT_TRUE(key && key->size() == 32u);

  auto db = open_db(home.data_dir() / "vesk.db");
  auto wrapped = base64_decode(**get_setting(*db, "identity_secret_wrapped"));
  ASSERT_TRUE(wrapped);
  // Decryption succeeds only if the keyring's key is the one that sealed the setting, which ties
  // the two stores together.
  auto pair = decrypt_bytes(*key_from_bytes(*key), *wrapped);
  ASSERT_TRUE(pair) << pair.error().message;
  EXPECT_EQ(pair->size(), 64u);
}

}  // namespace
}  // namespace vesk
