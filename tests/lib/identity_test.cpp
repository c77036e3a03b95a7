/*
 * Drives setup, status, locking and PIN checks through the command router, then compares the
 * replies with what is left in the database, the key store and the audit log. Bootstrap works in
 * steps: user and PIN, then device and identity, then the unlock, then the audit event. Steps
 * already done stay done when a later one fails, and a repeated call fills in what is missing. The
 * key store's reads can be made to fail through fail_read, which is how the tests stop bootstrap
 * part way.
 */
#include "lib/identity.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include "lib/audit.h"
#include "base/base64.h"
#include "lib/vault.h"
#include "support/router_fixture.h"

namespace vesk {
namespace {

class IdentityTest : public testing::RouterFixture {};

TEST_F(IdentityTest, StatusOfAFreshDataDirectory) {
  // Comparing the dumped text fixes the key order and the explicit nulls as well as the values.
  EXPECT_EQ(value("app_status").dump(),
            R"({"initialized":false,"locked":true,"username":null,"userId":null,)"
            R"("deviceId":null,"onlineMode":false})");
  ASSERT_TRUE(store->entries.count("master_key")) << "app_status makes sure a master key exists";
  // 44 characters are the base64 form of 32 bytes: 11 groups of 4, the last one padded.
  EXPECT_EQ(store->entries["master_key"].size(), 44u);
  EXPECT_TRUE(audit_log().empty());
}

TEST_F(IdentityTest, StatusIgnoresAnUnreachableKeyStore) {
  // A failed read is not the same as a missing entry: status still answers, but no new master key
  // may be written, since data sealed under an earlier key could not be opened with it.
  store->fail_read["master_key"] = "keyring locked";
  EXPECT_EQ(value("app_status")["initialized"], false);
  EXPECT_FALSE(store->entries.count("master_key"));
}

TEST_F(IdentityTest, FirstBootstrapCreatesTheIdentity) {
  auto result = bootstrap("1234", "  Alice Smith\t");
  ASSERT_TRUE(result.is_object());
  std::vector<std::string> keys;
  for (auto& [k, v] : result.items()) keys.push_back(k);
  // The vectors compare by position, so the order of the reply's keys is checked too.
  EXPECT_EQ(keys, (std::vector<std::string>{"userId", "username", "deviceId"}));
  EXPECT_EQ(result["username"], "Alice Smith");

  auto db = open_db(state->db_path);
  auto user = db->prepare("SELECT id, username, display_name FROM users");
  ASSERT_TRUE(user && *user->step());
  EXPECT_EQ(user->column_text(0), result["userId"]);
  // The name is trimmed for both columns, but lowercased for username alone.
  EXPECT_EQ(user->column_text(1), "alice smith");
  EXPECT_EQ(user->column_text(2), "Alice Smith");

  auto device = db->prepare(
      "SELECT id, user_id, device_name, platform, identity_pub_key, created_at, last_seen, revoked "
      "FROM devices");
  ASSERT_TRUE(device && *device->step());
  EXPECT_EQ(device->column_text(0), result["deviceId"]);
  EXPECT_EQ(device->column_text(1), result["userId"]);
  EXPECT_EQ(device->column_text(2), "desk");
  EXPECT_EQ(device->column_text(3), "desktop");
  EXPECT_EQ(device->column_int(7), 0);
  EXPECT_EQ(setting("device_id"), result["deviceId"].get<std::string>());

  // The identity: 104 sealed bytes that open to secret key then public key.
  auto pub_text = device->column_text(4);
  EXPECT_EQ(pub_text.size(), 44u);
  EXPECT_EQ(setting("identity_public"), pub_text);
  auto wrapped_text = setting("identity_secret_wrapped");
  ASSERT_TRUE(wrapped_text);
  // 104 bytes take 35 base64 groups of 4 characters, hence 140. The sealed form is 40 bytes longer
  // than the 64-byte pair inside it.
  EXPECT_EQ(wrapped_text->size(), 140u);
  auto wrapped = base64_decode(*wrapped_text);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->size(), 104u);
  auto pair = unwrap_with_master(*state, *wrapped);
  ASSERT_TRUE(pair);
  ASSERT_EQ(pair->size(), 64u);
  auto pub = base64_decode(pub_text);
  // The last 32 of the 64 bytes must equal the public key stored openly in devices and settings.
  EXPECT_EQ(Blob(pair->begin() + 32, pair->end()), *pub);
  unsigned char derived[32];
  crypto_sign_ed25519_sk_to_pk(derived, pair->data());
  EXPECT_EQ(Blob(derived, derived + 32), *pub) << "the secret half belongs to the public key";
  // And it signs what the public key verifies.
  unsigned char sig[64];
  // Signing uses the seed in the first 32 bytes of the secret key, so verification, which returns
  // 0 on success, would fail if that seed did not match the stored public key.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>("m"), 1, pair->data());
  EXPECT_EQ(
      crypto_sign_verify_detached(sig, reinterpret_cast<const unsigned char*>("m"), 1, pub->data()),
      0);

  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_registry"), 6);
  // A wrapped session key of 72 bytes is a 32-byte key plus the same 40 bytes of sealing overhead
  // as the identity.
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats WHERE name = 'General' AND chat_type = 'group' AND "
                  "pinned = 0 AND length(session_key_wrapped) = 72"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 1);

  auto status = value("app_status");
  EXPECT_EQ(status["initialized"], true);
  EXPECT_EQ(status["locked"], false);
  EXPECT_EQ(status["username"], "alice smith");
  EXPECT_EQ(status["userId"], result["userId"]);
  EXPECT_EQ(status["deviceId"], result["deviceId"]);

  // The audit event carries the name as given (trimmed), not the stored form.
  auto line = Json::parse(audit_log());
  EXPECT_EQ(line["event"], "bootstrap_app");
  // The hash is taken over compact JSON with deviceId before username, so a change of key order or
  // spacing changes it. The userId is not part of the payload.
  EXPECT_EQ(line["payloadHash"],
            hash_text(R"({"deviceId":")" + result["deviceId"].get<std::string>() +
                      R"(","username":"Alice Smith"})"));
}

TEST_F(IdentityTest, UnicodeNamesAreLowercasedForStorage) {
  // The name is wrapped in a no-break space and an em space, so trimming has to know Unicode white
  // space, not just ASCII.
  bootstrap("1", "\u00a0\u00c9LODIE \u0130\u03a3\u2003");
  auto db = open_db(state->db_path);
  auto user = db->prepare("SELECT username, display_name FROM users");
  ASSERT_TRUE(user && *user->step());
  EXPECT_EQ(user->column_text(1), "\u00c9LODIE \u0130\u03a3");
  // The first 8 bytes are "élodie ": two for é, five letters and a space. The lowercase forms of
  // the two letters after it are left out of the comparison.
  EXPECT_EQ(user->column_text(0).substr(0, 8), "\u00e9lodie ");
}

TEST_F(IdentityTest, SecondBootstrapKeepsUserAndDeviceAndResetsThePin) {
  auto first = bootstrap("1111", "Alice");
  auto salt = setting("pin_salt");
  auto identity = setting("identity_secret_wrapped");
  ASSERT_EQ(value("lock_app"), true);
  auto second = bootstrap("2222", "Bob");
  EXPECT_EQ(second["userId"], first["userId"]);
  EXPECT_EQ(second["deviceId"], first["deviceId"]);
  EXPECT_EQ(second["username"], "alice") << "the stored name, lowercased";
  // A new salt shows that the PIN was hashed afresh, while the wrapped identity must stay byte for
  // byte the same, or the device would no longer match its public key.
  EXPECT_NE(setting("pin_salt"), salt);
  EXPECT_EQ(setting("identity_secret_wrapped"), identity);
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 1);
  EXPECT_EQ(value("app_status")["locked"], false) << "bootstrap unlocks";

  EXPECT_EQ(value("verify_pin", {{"pin", "1111"}}), false);
  EXPECT_EQ(value("verify_pin", {{"pin", "2222"}}), true);
  // The refused PIN 1111 and the status call leave no event; the one unlock comes from the PIN
  // that matched.
  EXPECT_EQ(audit_events(),
            (std::vector<std::string>{"bootstrap_app", "lock", "bootstrap_app", "unlock"}));
}

TEST_F(IdentityTest, ChatsAlreadyPresentGetNoGeneralChat) {
  // The chat goes in before the first bootstrap, because General is added only when the chats
  // table is empty.
  auto db = open_db(state->db_path);
  ASSERT_TRUE(
      db->run("INSERT INTO chats (id, name, chat_type, created_at, updated_at, "
              "session_key_wrapped) VALUES ('c1', 'Mine', 'direct', 1, 1, x'00')"));
  bootstrap();
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats WHERE name = 'General'"), 0);
}

TEST_F(IdentityTest, EditedAgentsSurviveBootstrap) {
  bootstrap();
  auto db = open_db(state->db_path);
  // One agent is edited and another deleted: the second bootstrap must leave the existing row as
  // it is and put the missing one back, which brings the count to 6 again.
  ASSERT_TRUE(db->run("UPDATE agent_registry SET enabled = 0 WHERE id = 'qwen'"));
  ASSERT_TRUE(db->run("DELETE FROM agent_registry WHERE id = 'devin'"));
  bootstrap();
  EXPECT_EQ(count("SELECT enabled FROM agent_registry WHERE id = 'qwen'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_registry"), 6);
}

TEST_F(IdentityTest, BootstrapFailuresLeaveEarlierStepsDone) {
  // No usable key store: the user and the PIN are written, the device is not, and the back
  // end stays locked.
  store->fail_read["master_key"] = "keyring locked";
  EXPECT_EQ(error("bootstrap_app", {{"username", "a"}, {"pin", "1"}, {"deviceName", "d"}}),
            "keyring locked");
  EXPECT_EQ(count("SELECT COUNT(*) FROM users"), 1);
  EXPECT_TRUE(setting("pin_hash"));
  EXPECT_FALSE(setting("device_id"));
  EXPECT_EQ(value("app_status")["locked"], true);
  // Once the store answers, the next call completes what is missing.
  store->fail_read.clear();
  auto result = bootstrap("1", "a");
  EXPECT_EQ(count("SELECT COUNT(*) FROM devices"), 1);
  EXPECT_EQ(setting("device_id"), result["deviceId"].get<std::string>());

  // A failing audit append fails the command after the unlock.
  ASSERT_EQ(value("lock_app"), true);
  // Appending does not create the log anew, so removing the file is enough to make the audit step
  // fail.
  std::filesystem::remove(state->audit_log_path);
  EXPECT_EQ(error("bootstrap_app", {{"username", "a"}, {"pin", "1"}, {"deviceName", "d"}}),
            "No such file or directory (os error 2)");
  EXPECT_EQ(value("app_status")["locked"], false);
}

// Each case poisons one flag and expects the error text of the command that reads it. The gate in
// front of list_chats has its own wording, different from that of the commands that handle the
// lock flag themselves.
TEST_F(IdentityTest, UnreadableFlagsTable) {
  struct Case {
    const char* label;
    bool poison_lock;
    const char* command;
    Json args;
    const char* error;
  };
  const Json boot = {{"username", "a"}, {"pin", "1"}, {"deviceName", "d"}};
  const std::vector<Case> cases = {
      {"bootstrap", true, "bootstrap_app", boot, "Lock state unavailable"},
      {"status, lock flag", true, "app_status", Json::object(), "Lock state unavailable"},
      {"status, online flag", false, "app_status", Json::object(), "Online state unavailable"},
      {"lock_app", true, "lock_app", Json::object(), "Lock state unavailable"},
      {"verify_pin", true, "verify_pin", {{"pin", "1"}}, "Lock state unavailable"},
      {"gate", true, "list_chats", Json::object(), "Lock poisoned"},
  };
  for (const auto& c : cases) {
    // A poisoned flag stays unreadable, so each case needs its own home and state.
    testing::TempHome h;
    auto s = testing::make_state(h);
    // A PIN to match, so verify_pin reaches the flag.
    ASSERT_TRUE(command_router(*s, events, "bootstrap_app", boot)->has_value());
    // A holder that fails while holding leaves the field unreadable for good.
    auto& field = c.poison_lock ? s->locked : s->online_mode;
    try {
      // The access object has to be destroyed by the exception's unwinding; an ordinary release
      // would leave the flag readable.
      auto access = field.lock();
      throw std::runtime_error("holder failed");
    } catch (const std::runtime_error&) {
    }
    auto reply = command_router(*s, events, c.command, c.args);
    // The reply has two layers: the outer one must be present, and the inner one must hold an
    // error rather than a value.
    ASSERT_TRUE(reply && !*reply) << c.label;
    EXPECT_EQ(reply->error(), c.error) << c.label;
  }
}

}  // namespace
}  // namespace vesk
