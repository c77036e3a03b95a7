/*
 * Runs the wallet-key, PIN and lock commands through the router against a credential store whose
 * entries can be edited and whose operations can be made to fail one by one. A wallet key lives in
 * two places, a store entry with its hex text and a sealed file in the data directory, and the
 * tests change one or the other to see which of them the load answers from. The later tests follow
 * the locked flag and the audit events that PIN checks and locking write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lib/vault.h"
#include "support/router_fixture.h"

namespace vesk {
namespace {

class VaultCommandsTest : public testing::RouterFixture {
 protected:
  std::filesystem::path wallet_file() { return state->data_dir / "wallet.key.enc"; }
};

// The mixed letter case is deliberate: the entry keeps it while the file gives the key back in
// lower case, so a loaded value shows which of the two it came from.
const std::string kKey = "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef";

TEST_F(VaultCommandsTest, StoreWalletKeyTable) {
  struct Case {
    const char* label;
    std::string input;
    std::optional<std::string> error;  // nullopt: stored
  };
  // Positions in the error count from zero: changing index 5 gives "position 5".
  std::string with_g = kKey;
  with_g[5] = 'g';
  // The "0x" case drops two digits to stay at 64 characters, so it passes the length check and
  // fails on the 'x' at position 1. The "empty" input is three spaces, which leave nothing after
  // trimming.
  const std::vector<Case> cases = {
      {"spaces around", "  " + kKey + "\n\t", std::nullopt},
      {"63 characters", kKey.substr(1), "Private key must be exactly 64 hex characters (32 bytes)"},
      {"65 characters", kKey + "a", "Private key must be exactly 64 hex characters (32 bytes)"},
      {"empty", "   ", "Private key must be exactly 64 hex characters (32 bytes)"},
      {"g at position 5", with_g, "Invalid hex: Invalid character 'g' at position 5"},
      {"0x prefix", "0x" + kKey.substr(2), "Invalid hex: Invalid character 'x' at position 1"},
  };
  for (const auto& c : cases) {
    // Each case starts with neither copy, so a key left by an earlier case cannot satisfy or break
    // the checks below.
    store->entries.clear();
    std::filesystem::remove(wallet_file());
    auto reply = call("store_wallet_key", {{"privateKeyHex", c.input}});
    if (c.error) {
      ASSERT_FALSE(reply) << c.label;
      EXPECT_EQ(reply.error(), *c.error) << c.label;
      EXPECT_FALSE(store->entries.count("wallet_private_key")) << c.label;
      EXPECT_FALSE(std::filesystem::exists(wallet_file())) << c.label;
    } else {
      ASSERT_TRUE(reply) << c.label << ": " << reply.error();
      EXPECT_EQ(*reply, "true");
      // Letter case as given, white space gone.
      EXPECT_EQ(store->entries["wallet_private_key"], kKey) << c.label;
      EXPECT_EQ(std::filesystem::file_size(wallet_file()), 72u) << c.label;
      struct stat st;
      ASSERT_EQ(::stat(wallet_file().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, 0600u) << "the sealed key file is private";
    }
  }
  EXPECT_TRUE(audit_log().empty()) << "wallet-key commands write no event";
}

// The entry is the answer only when it is a valid key and agrees with the file, or when there is
// no file. In the other cases the file decides, and with neither copy the answer is null rather
// than an error.
TEST_F(VaultCommandsTest, LoadWalletKeyTable) {
  ASSERT_TRUE(call("store_wallet_key", {{"privateKeyHex", kKey}}));
  auto lower = kKey;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  struct Case {
    const char* label;
    std::optional<std::string> entry;
    std::optional<std::string> read_error;
    bool file;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"entry as stored", kKey, std::nullopt, true, kKey},
      {"entry with spaces", " " + kKey + " ", std::nullopt, true, kKey},
      {"entry only", kKey, std::nullopt, false, kKey},
      {"entry missing, file present", std::nullopt, std::nullopt, true, lower},
      {"entry not hex, file present", std::string(64, 'z'), std::nullopt, true, lower},
      {"entry short, file present", kKey.substr(2), std::nullopt, true, lower},
      {"entry unreadable, file present", std::nullopt, "keyring locked", true, lower},
      {"entry of another key, file present", std::string(64, 'e'), std::nullopt, true, lower},
      {"neither", std::nullopt, std::nullopt, false, nullptr},
  };
  // The sealed bytes are kept once and written back unchanged for each case that needs the file.
  Blob sealed;
  {
    std::ifstream in(wallet_file(), std::ios::binary);
    sealed.assign(std::istreambuf_iterator<char>(in), {});
  }
  for (const auto& c : cases) {
    // Only the wallet entry is erased. The master key must stay in the store, as the saved file
    // was sealed under it.
    store->entries.erase("wallet_private_key");
    store->fail_read.clear();
    if (c.entry) store->entries["wallet_private_key"] = *c.entry;
    if (c.read_error) store->fail_read["wallet_private_key"] = *c.read_error;
    std::filesystem::remove(wallet_file());
    if (c.file)
      std::ofstream(wallet_file(), std::ios::binary)
          .write(reinterpret_cast<const char*>(sealed.data()), sealed.size());
    EXPECT_EQ(value("load_wallet_key"), c.expected) << c.label;
    // The fallback path never copies the file's key back into the store.
    if (!c.entry) {
      EXPECT_FALSE(store->entries.count("wallet_private_key")) << c.label;
    }
  }
}

// Two data directories (two HOMEs) in one login session share the credential store, and the
// entry's name is the same for both: each still gets its own wallet back.
TEST_F(VaultCommandsTest, EachDataDirectoryOfOneSessionLoadsItsOwnWallet) {
  testing::TempHome other_home;
  auto other = testing::make_state(other_home);
  // Both states now use one store, so the second wallet overwrites the entry that the first one
  // wrote.
  other->credentials = state->credentials;
  EventSink quiet = [](std::string_view, const std::string&) {};
  auto other_call = [&](std::string_view name, const Json& args) {
    // An error or an empty reply becomes the text "no answer", which equals no value expected
    // here.
    auto reply = command_router(*other, quiet, name, args);
    return reply && *reply ? Json::parse(**reply) : Json("no answer");
  };
  const std::string second(64, 'e');
  auto first = kKey;
  std::transform(first.begin(), first.end(), first.begin(), ::tolower);
  ASSERT_TRUE(call("store_wallet_key", {{"privateKeyHex", kKey}}));
  ASSERT_EQ(other_call("store_wallet_key", {{"privateKeyHex", second}}), true);
  // The shared entry holds the second key by now. It disagrees with the first directory's file, so
  // the file answers, in lower case.
  EXPECT_EQ(value("load_wallet_key"), first);
  EXPECT_EQ(other_call("load_wallet_key", Json::object()), second);
}

TEST_F(VaultCommandsTest, LoadWalletKeyFailures) {
  // Five bytes are refused on length alone, while the 40 bytes below are long enough to reach
  // decryption and fail there. No entry exists yet, so the file's error is the reply.
  std::ofstream(wallet_file(), std::ios::binary) << "short";
  EXPECT_EQ(error("load_wallet_key"), "Wrapped blob too short");
  std::ofstream(wallet_file(), std::ios::binary) << std::string(40, 'x');
  EXPECT_EQ(error("load_wallet_key"), "Decryption failed");
  // A file that cannot be opened leaves the entry's key as the answer.
  store->entries["wallet_private_key"] = kKey;
  EXPECT_EQ(value("load_wallet_key"), kKey);
  store->entries.erase("wallet_private_key");
  // This fails getting the entry itself, not reading it. A failed read falls back to the file, but
  // here the store's error is reported, not the "Decryption failed" of the bad file still in
  // place.
  store->fail_entry["wallet_private_key"] = "no such collection";
  EXPECT_EQ(error("load_wallet_key"), "no such collection");
  EXPECT_EQ(error("delete_wallet_key"), "no such collection");
}

TEST_F(VaultCommandsTest, FailedEntryWriteNeverLeavesAnOldWalletBehind) {
  ASSERT_TRUE(call("store_wallet_key", {{"privateKeyHex", kKey}}));
  std::string second(64, 'e');
  // Set only after the first store, so that an old entry exists when the second write is refused.
  store->fail_write["wallet_private_key"] = "write refused";
  // The write failure is ignored, as the file holds the key...
  EXPECT_EQ(value("store_wallet_key", {{"privateKeyHex", second}}), true);
  // ...and the old entry is gone, so the new key is what comes back.
  EXPECT_FALSE(store->entries.count("wallet_private_key"));
  EXPECT_EQ(value("load_wallet_key"), second);
}

// The file is written before the entry is opened, so an error reply here does not mean that
// nothing was stored.
TEST_F(VaultCommandsTest, EntryHandleFailureAfterTheFileIsWritten) {
  store->fail_entry["wallet_private_key"] = "bad entry";
  EXPECT_EQ(error("store_wallet_key", {{"privateKeyHex", kKey}}), "bad entry");
  EXPECT_TRUE(std::filesystem::exists(wallet_file()));
}

TEST_F(VaultCommandsTest, StoreNeedsTheMasterKey) {
  store->fail_read["master_key"] = "keyring locked";
  EXPECT_EQ(error("store_wallet_key", {{"privateKeyHex", kKey}}), "keyring locked");
  EXPECT_FALSE(std::filesystem::exists(wallet_file()));
  // A master key that cannot be read must not be replaced by a new one, or files sealed under the
  // old key could no longer be opened.
  EXPECT_FALSE(store->entries.count("master_key"));
}

TEST_F(VaultCommandsTest, DeleteWalletKey) {
  EXPECT_EQ(value("delete_wallet_key"), true) << "nothing stored is no error";
  ASSERT_TRUE(call("store_wallet_key", {{"privateKeyHex", kKey}}));
  store->fail_remove["wallet_private_key"] = "refused";
  EXPECT_EQ(value("delete_wallet_key"), true) << "a failing entry delete is ignored";
  EXPECT_FALSE(std::filesystem::exists(wallet_file()));
  store->fail_remove.clear();
  // The refused delete removed the file but left the entry, which a load would accept on its own.
  // This second delete clears it, so the load below finds nothing.
  EXPECT_EQ(value("delete_wallet_key"), true);
  EXPECT_EQ(value("load_wallet_key"), nullptr);
  EXPECT_TRUE(audit_log().empty());
}

TEST_F(VaultCommandsTest, VerifyPinBeforeAndAfterBootstrap) {
  // With no PIN set up yet, a check answers false instead of failing, and the app stays locked.
  EXPECT_EQ(value("verify_pin", {{"pin", "1234"}}), false);
  EXPECT_EQ(value("app_status")["locked"], true);
  EXPECT_TRUE(audit_log().empty());

  bootstrap("1234");
  ASSERT_EQ(value("lock_app"), true);
  // Counted after the bootstrap and the lock, so that only events from the PIN checks below make a
  // difference.
  auto events_before = audit_events().size();
  struct Case {
    const char* pin;
    bool match;
  };
  // The PIN is compared exactly as typed: unlike a wallet key, it is not trimmed, so "1234 " does
  // not match.
  for (const auto& c : std::vector<Case>{
           {"1234 ", false}, {" 1234", false}, {"123", false}, {"", false}, {"4321", false}}) {
    EXPECT_EQ(value("verify_pin", {{"pin", c.pin}}), c.match) << c.pin;
    EXPECT_EQ(value("app_status")["locked"], true) << c.pin;
  }
  EXPECT_EQ(audit_events().size(), events_before) << "a wrong PIN writes nothing";

  EXPECT_EQ(value("verify_pin", {{"pin", "1234"}}), true);
  EXPECT_EQ(value("app_status")["locked"], false);
  ASSERT_EQ(audit_events().size(), events_before + 1);
  EXPECT_EQ(audit_events().back(), "unlock");
  // A wrong PIN does not lock an unlocked back end.
  EXPECT_EQ(value("verify_pin", {{"pin", "0000"}}), false);
  EXPECT_EQ(value("app_status")["locked"], false);
}

TEST_F(VaultCommandsTest, LockAppAlwaysLocksAndRecords) {
  EXPECT_EQ(value("lock_app"), true);
  EXPECT_EQ(value("lock_app"), true);
  // Locking an app that is already locked still records an event.
  EXPECT_EQ(audit_events(), (std::vector<std::string>{"lock", "lock"}));
  auto line = Json::parse(audit_log().substr(0, audit_log().find('\n')));
  // The log holds a hash of the payload's exact JSON text, so a change in its spacing or key names
  // changes the hash.
  EXPECT_EQ(line["payloadHash"], hash_text(R"({"locked":true})"));
}

TEST_F(VaultCommandsTest, FlagChangeStandsWhenTheEventCannotBeWritten) {
  bootstrap("1234");
  // Writing an event does not create a missing log, so removing the file makes each later event
  // fail.
  std::filesystem::remove(state->audit_log_path);
  EXPECT_EQ(error("lock_app"), "No such file or directory (os error 2)");
  // The flag changes before the event is written and is not rolled back: the caller gets an error,
  // yet the app is locked. The unlock below behaves the same way.
  EXPECT_EQ(value("app_status")["locked"], true);
  EXPECT_EQ(error("verify_pin", {{"pin", "1234"}}), "No such file or directory (os error 2)");
  EXPECT_EQ(value("app_status")["locked"], false);
}

}  // namespace
}  // namespace vesk
