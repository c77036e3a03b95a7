/*
 * Checks that a locked app refuses the gated commands and leaves no trace of the attempt. The
 * kGated list is first held against the command table, so a newly gated command fails here until
 * it has a row. The same list is then run against a bootstrapped and locked store, with the
 * database, audit log, files and events compared before and after. The remaining tests cover
 * commands that must work while locked and the gate's helper alone.
 */
#include "commands/lock_gate.h"

#include <gtest/gtest.h>

#include <set>

#include "support/router_fixture.h"

namespace vesk {
namespace {

class LockGateTest : public testing::RouterFixture {
 protected:
  // Every row of every table, as text: what "the database untouched" is checked against.
  std::string database_dump() {
    // Opens a connection of its own on the file, so the dump shows what was committed and not what
    // another connection still holds.
    auto db = open_db(state->db_path);
    std::vector<std::string> tables;
    // Sorting by name keeps two dumps comparable.
    auto list = db->prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    while (*list->step()) tables.push_back(list->column_text(0));
    std::string out;
    for (const auto& name : tables) {
      out += "[" + name + "]\n";
      // The column count and the blob calls below need the bare statement handle, so it is
      // prepared by hand here and not through the wrapper.
      sqlite3_stmt* raw = nullptr;
      // Names come from the schema and are quoted in case one is a keyword. Ordering by rowid
      // gives a fixed row order, but needs tables that have a rowid.
      auto sql = "SELECT * FROM \"" + name + "\" ORDER BY rowid";
      EXPECT_EQ(sqlite3_prepare_v2(db->raw(), sql.c_str(), -1, &raw, nullptr), SQLITE_OK);
      Statement rows(db->raw(), raw);  // finalizes
      while (*rows.step()) {
        for (int i = 0; i < sqlite3_column_count(raw); ++i) {
          // SQLite gives a null pointer for NULL and for an empty value, and a std::string must
          // not be built from one. Both come out as an empty field, so the dump does not tell them
          // apart. The blob is fetched before its size because the fetch may convert the value, a
          // number to text for example.
          auto b = static_cast<const char*>(sqlite3_column_blob(raw, i));
          out += std::string(b ? b : "", sqlite3_column_bytes(raw, i)) + "|";
        }
        out += "\n";
      }
    }
    return out;
  }
};

// Well-formed arguments for each gated command, so that the call reaches the gate.
const std::vector<std::pair<const char*, const char*>> kGated = {
    {"list_chats", "{}"},
    {"create_chat", R"({"name":"n","chatType":"group"})"},
    {"send_message", R"({"chatId":"c","senderId":"s","plaintext":"p"})"},
    {"list_messages", R"({"chatId":"c"})"},
    {"storage_stats", "{}"},
    {"delete_message", R"({"messageId":"m"})"},
    {"load_attachment", R"({"attachmentId":"a"})"},
    {"save_attachment",
     R"({"messageId":"m","chatId":"c","filename":"f","mimeType":"t","base64Data":"AA=="})"},
    {"mark_queue_sent", R"({"queueId":"q"})"},
    {"list_pending_queue", "{}"},
    {"set_message_status", R"({"messageId":"m","status":"read"})"},
    {"ensure_linked_chat", R"({"chatId":"c","name":"n","chatType":"direct","sessionKeyHex":"00"})"},
    {"get_encryption_audit", R"({"chatId":"c"})"},
    {"ingest_remote_envelope", R"({"envelope":["m","s","c","eA==",1,"n","g"]})"},
    {"export_encrypted_backup", "{}"},
    {"restore_encrypted_backup", R"({"backupDir":"/tmp"})"},
    {"list_agents", "{}"},
    {"upsert_agent",
     R"({"agent":{"id":"a","name":"A","enabled":true,"model":"m","mode":"x","permissions":)"
     R"({"readChat":true,"writeMessages":false,"filesystem":true,"internet":false}}})"},
    {"list_agent_runs", R"({"limit":5})"},
    {"set_stt_config", R"({"bin":"b","modelPath":"m"})"},
    {"run_openclaw", R"({"agent":"openclaw","input":"i","background":false})"},
    {"run_devin_agent", R"({"agent":"devin","input":"i","timeoutMs":1})"},
    {"run_orchestrated_agent",
     R"({"agent":"openclaw","input":"i","profile":"p","retries":0,"timeoutMs":1})"},
    {"run_orchestrated_agent_stream",
     R"({"streamId":"s","chatId":"c","agent":"openclaw","input":"i","profile":"p","retries":0,)"
     R"("timeoutMs":1})"},
};

// Comparing whole sets catches both mistakes: a command that lost its gate, and one that gained it
// without a row in kGated.
TEST_F(LockGateTest, TheTableGatesExactlyTheseCommands) {
  std::set<std::string> gated;
  for (const auto& [name, command] : command_table())
    if (command.gate == Gate::Locked) gated.insert(std::string(name));
  std::set<std::string> expected;
  for (const auto& [name, args] : kGated) expected.insert(name);
  EXPECT_EQ(gated, expected);
}

// All the commands run against one store and the comparison comes after the loop, so a change is
// detected but not tied to a command; the refusal itself is checked for each one by name.
TEST_F(LockGateTest, EveryGatedCommandIsRefusedWhileLockedAndChangesNothing) {
  // A bootstrapped store that was then locked: there is data the commands could touch.
  auto boot = bootstrap();
  ASSERT_EQ(value("lock_app"), true);
  auto general = count("SELECT COUNT(*) FROM chats");
  // Makes sure there is something to lose: with an empty store, "nothing changed" would prove
  // little.
  ASSERT_EQ(general, 1);
  // The baselines are taken after the lock, so whatever bootstrap and lock_app wrote is already in
  // them.
  auto log_before = audit_log();
  auto db_before = database_dump();
  // The distance from a fresh iterator to the default one, which stands for the end, is the number
  // of entries below the directory at any depth.
  auto files_before = std::distance(std::filesystem::recursive_directory_iterator(state->data_dir),
                                    std::filesystem::recursive_directory_iterator());
  std::vector<std::string> spawned;
  // Keeps the name of each event, so a streaming command that started work before the gate would
  // show up.
  EventSink recording = [&](std::string_view e, const std::string&) {
    spawned.push_back(std::string(e));
  };
  for (const auto& [name, args] : kGated) {
    auto reply = command_router(*state, recording, name, Json::parse(args));
    // Two layers are checked: the outer one says that the router knows the name, the inner one
    // whether the command succeeded.
    ASSERT_TRUE(reply) << name;
    ASSERT_FALSE(*reply) << name << " ran while locked";
    EXPECT_EQ(reply->error(), "App is locked") << name;
  }
  EXPECT_EQ(audit_log(), log_before);
  EXPECT_EQ(database_dump(), db_before);
  // An export that got as far as making its directory would fail here, even with nothing written
  // in it.
  EXPECT_FALSE(std::filesystem::exists(state->data_dir / "backups"));
  EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(state->data_dir),
                          std::filesystem::recursive_directory_iterator()),
            files_before);
  EXPECT_TRUE(spawned.empty());
}

TEST_F(LockGateTest, UngatedCommandsRunWhileLocked) {
  // The vault, identity and audit commands a locked front end needs.
  for (const auto& [name, args] : std::vector<std::pair<const char*, Json>>{
           {"verify_pin", {{"pin", "1"}}},
           {"lock_app", Json::object()},
           {"store_wallet_key", {{"privateKeyHex", std::string(64, 'a')}}},
           {"load_wallet_key", Json::object()},
           {"delete_wallet_key", Json::object()},
           {"app_status", Json::object()},
           {"get_audit_tail", {{"limit", 3}}},
           {"verify_audit_chain", Json::object()},
           {"bootstrap_app", {{"username", "a"}, {"pin", "1"}, {"deviceName", "d"}}},
       }) {
    // Locked again before each row, so that a command which unlocks the app cannot make the next
    // row pass for the wrong reason.
    ASSERT_EQ(value("lock_app"), true);
    EXPECT_TRUE(call(name, args)) << name;
  }
}

// Takes the gate through its three states in turn, locked, open and poisoned. The flag is still
// false when it is poisoned, so the last check shows that an unreadable lock refuses and does not
// fall back to open.
TEST_F(LockGateTest, GateHelper) {
  EXPECT_EQ(ensure_unlocked(*state).error().message, "App is locked");
  **state->locked.lock() = false;
  EXPECT_TRUE(ensure_unlocked(*state));
  state->locked.poison();
  EXPECT_EQ(ensure_unlocked(*state).error().message, "Lock poisoned");
}

}  // namespace
}  // namespace vesk
