/*
 * Checks the SQLite layer: migration, opening, settings, foreign keys and transactions. The
 * fixture migrates a file in a temporary home before each of its tests, which then open their own
 * connection to a database on disk. The open-failure test stands outside the fixture because it
 * needs no migrated file.
 */
#include "lib/db.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace vesk {
namespace {

using vesk::testing::TempHome;

class DbTest : public ::testing::Test {
 protected:
  TempHome home;
  // Built from home, so home must stay declared above it: members are initialized in declaration
  // order.
  std::filesystem::path path = home.path() / "vesk.db";
  void SetUp() override { ASSERT_TRUE(migrate(path)); }
};

TEST_F(DbTest, MigrateTwiceChangesNothing) {
  ASSERT_TRUE(migrate(path));
  auto db = open_db(path);
  ASSERT_TRUE(db);
  auto mode = db->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(mode && *mode->step());
  EXPECT_EQ(mode->column_text(0), "wal");
}

TEST_F(DbTest, MigrateLeavesAnOlderTableAlone) {
  TempHome other;
  auto old_path = other.path() / "vesk.db";
  {
    auto db = open_db(old_path);
    ASSERT_TRUE(db->exec("CREATE TABLE chats (id TEXT PRIMARY KEY, name TEXT NOT NULL)"));
  }
  ASSERT_TRUE(migrate(old_path));
  auto db = open_db(old_path);
  // The hand-made table has no chat_type column, so the insert fails by naming it. Had migrate
  // altered or replaced the table, that column would be found.
  auto r = db->run("INSERT INTO chats (id, name, chat_type) VALUES ('a', 'b', 'c')");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Database);
  EXPECT_NE(r.error().message.find("chat_type"), std::string::npos) << r.error().message;
}

TEST_F(DbTest, SettingsReadAndReplace) {
  auto db = open_db(path);
  ASSERT_TRUE(db);
  auto none = get_setting(*db, "never");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  ASSERT_TRUE(upsert_setting(*db, "k", "one"));
  ASSERT_TRUE(upsert_setting(*db, "k", "two"));
  EXPECT_EQ(get_setting(*db, "k")->value(), "two");
  // Two upserts of one key must leave one row; reading the value alone would not reveal a second.
  auto count = db->prepare("SELECT count(*) FROM settings WHERE key = 'k'");
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(count->column_int(0), 1);
}

TEST_F(DbTest, ForeignKeysAreEnforced) {
  auto db = open_db(path);
  ASSERT_TRUE(db);
  // SQLite leaves foreign key enforcement off by default and sets it per connection, so this
  // refusal shows that open_db's connection has it on.
  auto orphan = db->run(
      "INSERT INTO messages (message_id, sender_id, chat_id, ciphertext, timestamp, nonce, "
      "signature, status) VALUES ('m', 's', 'missing', x'00', 1, x'00', x'00', 'local')");
  ASSERT_FALSE(orphan);
  EXPECT_NE(orphan.error().message.find("FOREIGN KEY"), std::string::npos);

  ASSERT_TRUE(
      db->run("INSERT INTO chats (id, name, chat_type, created_at, updated_at, "
              "session_key_wrapped) VALUES ('c', 'n', 'group', 1, 1, x'00')"));
  ASSERT_TRUE(
      db->run("INSERT INTO messages (message_id, sender_id, chat_id, ciphertext, timestamp, "
              "nonce, signature, status) VALUES ('m', 's', 'c', x'00', 1, x'00', x'00', 'local')"));
  // Message 'm' still refers to the chat, so the delete is refused rather than cascading.
  EXPECT_FALSE(db->run("DELETE FROM chats WHERE id = 'c'"));
}

TEST_F(DbTest, TransactionRollsBackUnlessCommitted) {
  auto db = open_db(path);
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    // Written inside tx, which leaves scope without a commit; the read below uses the same
    // connection and must find nothing.
    ASSERT_TRUE(upsert_setting(*db, "k", "v"));
  }
  EXPECT_FALSE(get_setting(*db, "k")->has_value());
}

TEST(DbOpenTest, MissingFolderFailsWithTheDatabaseText) {
  auto db = open_db("/nonexistent-folder/vesk.db");
  ASSERT_FALSE(db);
  EXPECT_EQ(db.error().kind, ErrorKind::Database);
  EXPECT_EQ(err_to_string(db.error()), "unable to open database file");
}

}  // namespace
}  // namespace vesk
