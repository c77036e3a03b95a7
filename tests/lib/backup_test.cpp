/*
 * Tests export, restore and wipe of the store through the command calls, and the step at start
 * that finishes a restore cut short. An export copies vesk.db and audit.log into a backup- folder.
 * A restore checks such a folder, saves the live files in a pre-restore- folder, swaps staged
 * copies in by rename, and then adds its event to the restored log. A journal named restore.swap
 * lets finish_interrupted_restore complete that swap after a kill. Refusals are checked mostly by
 * comparing the live files' bytes from before and after, so a test must read them before the call
 * it examines.
 */
#include "lib/backup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fake_credentials.h"
#include "support/store_world.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using vesk::testing::StoreWorld;
using vesk::testing::TempHome;

// Reads the bytes unchanged, so that two files can be compared exactly. A file that cannot be
// opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Keeps just the permission bits, so the result compares directly with values such as 0600. stat
// follows links, so for a link this is the mode of its target.
unsigned mode_of(const fs::path& p) {
  struct stat st;
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 0777;
}

class BackupTest : public StoreWorld {
 protected:
  // Set up after the StoreWorld base, which has to have made `state` by then. Tests read or swap
  // keys through `entries` and make a key's operations fail through `fail_entry`.
  std::shared_ptr<vesk::testing::FakeCredentials> keys =
      vesk::testing::use_fake_credentials(*state);
  // Just a path: the folder does not exist until an export or a snapshot makes it.
  fs::path backups = state->data_dir / "backups";

  // Directory order is unspecified, so the result is sorted by name. No backups folder gives an
  // empty list, which lets tests check for absence without a case of its own.
  std::vector<fs::path> folders(const std::string& prefix) {
    std::vector<fs::path> out;
    if (!fs::exists(backups)) return out;
    for (const auto& e : fs::directory_iterator(backups))
      if (e.path().filename().string().starts_with(prefix)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Sorted, so that tests need not depend on the order in which list_chats answers. The store must
  // be unlocked, or the command fails.
  std::vector<std::string> chat_names() {
    std::vector<std::string> names;
    for (const auto& c : ok("list_chats")) names.push_back(c["name"]);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Keeps two backup folders from being named within the same millisecond, so that sorting by name
  // gives the order in which they were made.
  static void pause_a_millisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
};

TEST_F(BackupTest, ExportsCopyBothFilesPrivately) {
  new_chat("kept");
  auto first = ok("export_encrypted_backup");
  pause_a_millisecond();
  auto second = ok("export_encrypted_backup");
  auto made = folders("backup-");
  ASSERT_EQ(made.size(), 2u);
  // Relies on the pause above: made[0] is the first export because the names sort by time.
  EXPECT_EQ(first["backupDir"], made[0].string());
  EXPECT_EQ(first["dbFile"], (made[0] / "vesk.db").string());
  EXPECT_EQ(first["auditFile"], (made[0] / "audit.log").string());
  EXPECT_EQ(second["backupDir"], made[1].string());
  for (const auto& dir : made) {
    EXPECT_EQ(mode_of(dir), 0700u);
    EXPECT_EQ(mode_of(dir / "vesk.db"), 0600u);
    EXPECT_EQ(mode_of(dir / "audit.log"), 0600u);
  }
  EXPECT_EQ(mode_of(backups), 0700u);
  // Each backup's log ends before its own export event; the live log has both.
  auto live = audit_events();
  EXPECT_EQ(live, (std::vector<std::string>{"create_chat", "export_encrypted_backup",
                                            "export_encrypted_backup"}));
  // The event's payload names the folder, and the newest event is that of the second export.
  EXPECT_EQ(last_payload_hash(), payload_hash({{"backupDir", made[1].string()}}));
  auto lines_of = [](const fs::path& log) {
    std::vector<std::string> lines;
    std::istringstream in(slurp(log));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  };
  // The first copy holds just the create_chat event. The second also holds the first export's
  // event, hence two lines.
  EXPECT_EQ(lines_of(made[0] / "audit.log").size(), 1u);
  EXPECT_EQ(lines_of(made[1] / "audit.log").size(), 2u);
  // An export writes to the log but not to the database, so even the first copy still equals the
  // live file byte for byte.
  EXPECT_EQ(slurp(made[0] / "vesk.db"), slurp(state->db_path));
}

TEST_F(BackupTest, ExportAndRestoreAreGated) {
  set_locked(true);
  EXPECT_EQ(error("export_encrypted_backup"), "App is locked");
  // The folder does not exist either, yet the answer is about the lock: that check comes before
  // any look at the source.
  EXPECT_EQ(error("restore_encrypted_backup", {{"backupDir", "/nowhere"}}), "App is locked");
  EXPECT_FALSE(fs::exists(backups));
}

TEST_F(BackupTest, RestoreBringsBackTheBackupAndKeepsASnapshot) {
  auto chat = new_chat("before");
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "from the backup"}});
  std::string dir = ok("export_encrypted_backup")["backupDir"];
  std::string backup_log = slurp(fs::path(dir) / "audit.log");
  // Exists in the live store but not in the backup, so it has to be gone after the restore and
  // present in the snapshot.
  new_chat("after");
  // Read before the restore, since the snapshot must equal this state and the live file is about
  // to be replaced.
  std::string live_db_before = slurp(state->db_path);
  pause_a_millisecond();

  // The line feed at the end of the path is trimmed. The event's payload, checked below, holds the
  // path without it.
  EXPECT_EQ(ok("restore_encrypted_backup", {{"backupDir", dir + "\n"}}), true);
  EXPECT_EQ(chat_names(), std::vector<std::string>{"before"});
  EXPECT_EQ(ok("list_messages", {{"chatId", chat}})[0]["plaintext"], "from the backup");
  // The restored log is the backup's, followed by the restore event.
  std::string log = slurp(state->audit_log_path);
  // Entries the live log gained after the export, such as the one for the chat "after", are not
  // carried over; they remain in the snapshot.
  ASSERT_TRUE(log.starts_with(backup_log));
  auto snapshots = folders("pre-restore-");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(audit_lines().back()["event"], "restore_encrypted_backup");
  EXPECT_EQ(last_payload_hash(),
            payload_hash({{"snapshotDir", snapshots[0].string()}, {"sourceBackupDir", dir}}));
  // The snapshot holds the live files from before, privately.
  EXPECT_EQ(slurp(snapshots[0] / "vesk.db"), live_db_before);
  EXPECT_EQ(mode_of(snapshots[0] / "vesk.db"), 0600u);
  EXPECT_EQ(mode_of(state->db_path), 0600u);
  EXPECT_EQ(mode_of(state->audit_log_path), 0600u);
  // Nothing of the replacement is left behind, and the back end stays unlocked.
  for (const auto& e : fs::directory_iterator(state->data_dir))
    EXPECT_EQ(e.path().filename().string().find(".restore-"), std::string::npos) << e.path();
  EXPECT_FALSE(**state->locked.lock());
}

TEST_F(BackupTest, RestoreWithoutLiveAuditLogSnapshotsOnlyTheDatabase) {
  std::string dir = ok("export_encrypted_backup")["backupDir"];
  // A missing live log does not stop a restore: the snapshot saves what is there. A log that
  // exists but cannot be read does stop it, as a later test shows.
  fs::remove(state->audit_log_path);
  EXPECT_EQ(ok("restore_encrypted_backup", {{"backupDir", dir}}), true);
  auto snapshots = folders("pre-restore-");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_TRUE(fs::exists(snapshots[0] / "vesk.db"));
  EXPECT_FALSE(fs::exists(snapshots[0] / "audit.log"));
}

TEST_F(BackupTest, RestoreRefusesBadSourcesBeforeWritingAnything) {
  new_chat("live");
  std::string live_db = slurp(state->db_path);
  std::string live_log = slurp(state->audit_log_path);
  // Used as a plain temporary folder for the sources, outside the live data directory.
  TempHome other;
  auto folder = [&](const std::string& name) {
    fs::path p = other.path() / name;
    fs::create_directories(p);
    return p;
  };
  fs::path no_log = folder("no-log");
  fs::copy_file(state->db_path, no_log / "vesk.db");
  fs::path text_db = folder("text-db");
  std::ofstream(text_db / "vesk.db") << "these are not the droids";
  std::ofstream(text_db / "audit.log");
  fs::path dir_db = folder("dir-db");
  // A folder under the database's name: the name exists, so the check for both files passes and
  // the refusal has to come from opening it.
  fs::create_directory(dir_db / "vesk.db");
  std::ofstream(dir_db / "audit.log");
  fs::path damaged = folder("damaged");
  {
    // A real database whose table pages are overwritten.
    auto conn = open_db(damaged / "vesk.db").value();
    // Without a write-ahead log the rows go into vesk.db itself, where the overwrite below can
    // reach them.
    ASSERT_TRUE(conn.exec("PRAGMA journal_mode = DELETE; CREATE TABLE t (x TEXT);"));
    // 200 rows of 100 characters come to 20,000 bytes of text, so the table fills several pages.
    for (int i = 0; i < 200; ++i)
      ASSERT_TRUE(conn.run("INSERT INTO t VALUES (?1)", std::string(100, 'a' + i % 26)));
  }
  {
    // Opening for both reading and writing keeps the content; writing alone would truncate the
    // file. The connection is closed by now, as its block has ended.
    std::fstream f(damaged / "vesk.db", std::ios::in | std::ios::out | std::ios::binary);
    // With 4096-byte pages this overwrites bytes 4196 to 12195, in the second and third page. The
    // first page, with the header and the schema, stays whole, so the file still looks like a
    // database until its pages are checked.
    f.seekp(4096 + 100);
    std::string junk(8000, '\x7f');
    f.write(junk.data(), junk.size());
  }
  std::ofstream(damaged / "audit.log");

  struct Case {
    const char* label;
    std::string dir;
    // A part of the message, since the rest may hold details such as SQLite's own words.
    std::string error_part;
  };
  for (const auto& c : {
           Case{"missing_log", no_log.string(), "Backup folder must contain vesk.db and audit.log"},
           Case{"missing_folder", (other.path() / "none").string(),
                "Backup folder must contain vesk.db and audit.log"},
           Case{"text_file", text_db.string(), "Backup vesk.db is not a usable database"},
           Case{"folder_as_db", dir_db.string(), "Backup vesk.db is not a usable database"},
           Case{"damaged_pages", damaged.string(), "Backup vesk.db is not a usable database"},
           Case{"live_data_dir", state->data_dir.string(), "live data directory"},
           Case{"live_data_dir_spelled_otherwise",
                (state->data_dir / "attachments" / "..").string(), "live data directory"},
       }) {
    // The cases share one live store, so each refusal has to leave it untouched for the next one.
    // The data directory holds both files and would pass as a backup; it is refused for being the
    // live one, even when spelled through "attachments/..".
    auto e = error("restore_encrypted_backup", {{"backupDir", c.dir}});
    EXPECT_NE(e.find(c.error_part), std::string::npos) << c.label << ": " << e;
    EXPECT_TRUE(folders("pre-restore-").empty()) << c.label;
    EXPECT_EQ(slurp(state->db_path), live_db) << c.label;
    EXPECT_EQ(slurp(state->audit_log_path), live_log) << c.label;
  }
  // The source was only read: no side files were made beside it.
  EXPECT_FALSE(fs::exists(damaged / "vesk.db-shm"));
  EXPECT_FALSE(fs::exists(damaged / "vesk.db-wal"));
  EXPECT_EQ(chat_names(), std::vector<std::string>{"live"});
}

TEST_F(BackupTest, RestoreStopsWhenTheSnapshotCannotBeMade) {
  new_chat("live");
  std::string dir = ok("export_encrypted_backup")["backupDir"];
  // Tells the live store from the backup: were anything restored, this chat would be gone.
  new_chat("newer");
  std::string live_db = slurp(state->db_path);
  // A live audit.log that cannot be read cannot be saved into the snapshot.
  fs::remove(state->audit_log_path);
  // A folder at the log's path exists but cannot be read as a file, so copying it fails after the
  // source has passed its checks.
  fs::create_directory(state->audit_log_path);
  auto e = error("restore_encrypted_backup", {{"backupDir", dir}});
  EXPECT_NE(e.find("os error"), std::string::npos) << e;
  EXPECT_EQ(slurp(state->db_path), live_db);
  // Puts a usable, empty log back, so that the commands that follow find one to read and append
  // to.
  fs::remove(state->audit_log_path);
  std::ofstream(state->audit_log_path).close();
  EXPECT_EQ(chat_names(), (std::vector<std::string>{"live", "newer"}));

  // No backups folder to make the snapshot in.
  fs::remove_all(backups);
  // Removing the backups folder took the exported backup with it, so the source is now built from
  // the live files in another place.
  TempHome other;
  fs::copy_file(state->db_path, other.path() / "vesk.db");
  std::ofstream(other.path() / "audit.log").close();
  // A regular file called "backups" makes it impossible to create the snapshot's folder there.
  std::ofstream(backups).close();
  auto blocked = error("restore_encrypted_backup", {{"backupDir", other.path().string()}});
  EXPECT_NE(blocked.find("os error"), std::string::npos) << blocked;
  EXPECT_EQ(slurp(state->db_path), live_db);
}

TEST_F(BackupTest, RestoreOfTheLiveFolderByAnotherNameIsRefused) {
  // A link to the data directory names the same files.
  TempHome other;
  // The path shares no text with the data directory, so comparing path strings would not find the
  // match; the link has to be followed.
  fs::create_directory_symlink(state->data_dir, other.path() / "link");
  auto e = error("restore_encrypted_backup", {{"backupDir", (other.path() / "link").string()}});
  EXPECT_NE(e.find("live data directory"), std::string::npos) << e;
}

TEST_F(BackupTest, RestoreFromAFolderWhoseDatabaseAloneLinksToTheLiveOneIsRefused) {
  // Copying the live database onto itself would truncate it: one linked file is enough.
  new_chat("live");
  std::string live_db = slurp(state->db_path);
  std::string live_log = slurp(state->audit_log_path);
  TempHome other;
  fs::create_symlink(state->db_path, other.path() / "vesk.db");
  // The log is a real copy, so the linked database is the sole reason for the refusal.
  fs::copy_file(state->audit_log_path, other.path() / "audit.log");
  auto e = error("restore_encrypted_backup", {{"backupDir", other.path().string()}});
  EXPECT_NE(e.find("live data directory"), std::string::npos) << e;
  EXPECT_TRUE(folders("pre-restore-").empty());
  EXPECT_EQ(slurp(state->db_path), live_db);
  EXPECT_EQ(slurp(state->audit_log_path), live_log);
  EXPECT_EQ(chat_names(), std::vector<std::string>{"live"});
}

// A backup holds no keys: after a wipe and a new sign-up the master key is another one,
// and a restore would bring back chats that nothing opens. It is refused before anything
// changes; with the old master key back in the credential store the same backup restores.
TEST_F(BackupTest, ARestoreOntoAWipedStoreWithANewKeyIsRefusedAndChangesNothing) {
  // A sign-up also makes the chat "General". With the chat added below the backup holds two, which
  // is why the refusal speaks of 2 of its 2 chat keys.
  auto bootstrap = [&](const char* pin) {
    ok("bootstrap_app", {{"username", "ada"}, {"pin", pin}, {"deviceName", "d"}});
  };
  bootstrap("1111");
  auto chat = new_chat("from the backup");
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "kept"}});
  std::string dir = ok("export_encrypted_backup")["backupDir"];
  const std::string old_master = keys->entries.at("master_key");
  ok("wipe_local_data");
  bootstrap("2222");
  // The premise of the test: the wipe dropped the old master key and the second sign-up made
  // another.
  ASSERT_NE(keys->entries.at("master_key"), old_master);

  const std::string live_db = slurp(state->db_path);
  const std::string live_log = slurp(state->audit_log_path);
  // Walks the whole tree, backups included, with paths relative to the folder, so that a left
  // staged copy or a new snapshot shows up as an extra name.
  auto entries_of = [](const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
      names.push_back(e.path().lexically_relative(folder).string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto files_before = entries_of(state->data_dir);
  EXPECT_EQ(error("restore_encrypted_backup", {{"backupDir", dir}}),
            "This backup cannot be restored on this device: 2 of its 2 chat keys and its device "
            "identity cannot be opened with this device's key, which the system's credential "
            "store keeps. A backup holds no keys of its own, so it can be restored only where "
            "the key of the device that made it is kept. Nothing was changed.");
  EXPECT_EQ(slurp(state->db_path), live_db);
  EXPECT_EQ(slurp(state->audit_log_path), live_log);
  EXPECT_EQ(entries_of(state->data_dir), files_before);
  EXPECT_EQ(chat_names(), std::vector<std::string>{"General"});
  // The new sign-up still works after the refusal, so neither its PIN nor its key was touched.
  EXPECT_EQ(ok("verify_pin", {{"pin", "2222"}}), true);

  // Puts back the one thing the backup lacks. The next restore takes the key as the credential
  // store holds it now, with no restart.
  keys->entries["master_key"] = old_master;
  EXPECT_EQ(ok("restore_encrypted_backup", {{"backupDir", dir}}), true);
  EXPECT_EQ(ok("list_messages", {{"chatId", chat}})[0]["plaintext"], "kept");
}

TEST_F(BackupTest, WipeLeavesAnEmptyLockedStore) {
  auto chat = new_chat("gone");
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "x"}});
  ok("set_online_mode", {{"onlineMode", true}});
  ok("export_encrypted_backup");
  // Stands for what a wipe must spare: the wallet's entry here and its sealed file below stay,
  // while the master key goes from the credential store and from the folder.
  keys->entries["wallet_private_key"] = std::string(64, 'a');
  ASSERT_TRUE(keys->entries.count("master_key"));
  std::ofstream(state->data_dir / "master.key") << "x";
  std::ofstream(state->data_dir / "wallet.key.enc") << "sealed";
  std::ofstream(state->attachments_dir / "stray") << "x";
  // Side files of the old database must not survive next to the new one.
  std::ofstream(state->db_path.string() + "-wal") << "old log";
  std::ofstream(state->db_path.string() + "-shm") << "old index";

  // Unlike export and restore, a wipe is allowed while the app is locked.
  set_locked(true);
  EXPECT_EQ(ok("wipe_local_data"), true);
  EXPECT_TRUE(**state->locked.lock());
  EXPECT_FALSE(**state->online_mode.lock());
  EXPECT_FALSE(fs::exists(state->data_dir / "master.key"));
  EXPECT_FALSE(fs::exists(state->db_path.string() + "-wal"));
  EXPECT_FALSE(fs::exists(state->db_path.string() + "-shm"));
  EXPECT_TRUE(fs::exists(state->data_dir / "wallet.key.enc"));
  EXPECT_EQ(folders("backup-").size(), 1u);
  EXPECT_FALSE(keys->entries.count("master_key"));
  EXPECT_TRUE(keys->entries.count("wallet_private_key"));
  EXPECT_TRUE(fs::is_empty(state->attachments_dir));
  // The wipe leaves no event of its own: the new log starts empty, and the next entry will be the
  // first of a new chain.
  EXPECT_EQ(fs::file_size(state->audit_log_path), 0u);
  EXPECT_EQ(mode_of(state->audit_log_path), 0600u);
  EXPECT_EQ(mode_of(state->db_path), 0600u);
  EXPECT_EQ(mode_of(state->attachments_dir), 0700u);
  // The query needs the table to exist, so a count of 0 shows that the schema was made again and
  // that no rows came through.
  for (const char* table : {"users", "devices", "chats", "messages", "attachments",
                            "agent_registry", "agent_runs", "settings", "outbound_queue"})
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  EXPECT_EQ(error("list_chats"), "App is locked");
}

TEST_F(BackupTest, WipeOfAnAlmostEmptyDataDirectory) {
  // With the database, the log and the attachments folder all gone, there is nothing to remove.
  // The wipe takes that as done and makes them anew.
  fs::remove(state->db_path);
  fs::remove(state->audit_log_path);
  fs::remove_all(state->attachments_dir);
  EXPECT_EQ(ok("wipe_local_data"), true);
  EXPECT_TRUE(fs::is_directory(state->attachments_dir));
  EXPECT_EQ(fs::file_size(state->audit_log_path), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 0);
}

TEST_F(BackupTest, WipeThatFailsPartWayLeavesTheBackEndLocked) {
  new_chat("kept");
  // Makes the credential store fail on the master key, so the wipe stops part-way and hands this
  // message on.
  keys->fail_entry["master_key"] = "no keyring";
  EXPECT_EQ(error("wipe_local_data"), "no keyring");
  EXPECT_TRUE(**state->locked.lock());
  keys->fail_entry.clear();

  // Unlocked again, so that the lock seen after the second failure can come only from that wipe.
  set_locked(false);
  fs::remove(state->audit_log_path);
  // The folder inside makes the log's path a directory that is not empty, which neither a plain
  // remove nor a file write can replace.
  fs::create_directories(state->audit_log_path / "inside");
  EXPECT_NE(error("wipe_local_data").find("os error"), std::string::npos);
  EXPECT_TRUE(**state->locked.lock());
}

TEST_F(BackupTest, WipeWithUnreadableFlags) {
  new_chat("kept");
  // The lock flag is needed first. When it cannot be had, the wipe stops before it touches a file,
  // so the chat is still counted below.
  state->locked.poison();
  EXPECT_EQ(error("wipe_local_data"), "Lock state unavailable");
  EXPECT_TRUE(fs::exists(state->db_path));
  EXPECT_EQ(count("SELECT COUNT(*) FROM chats"), 1);
}

TEST_F(BackupTest, WipeWithUnreadableOnlineFlag) {
  // The online flag is reached after the lock has been set, so this failure leaves the back end
  // locked, unlike the one above.
  state->online_mode.poison();
  EXPECT_EQ(error("wipe_local_data"), "Online state unavailable");
  EXPECT_TRUE(**state->locked.lock());
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Backup folders a hostile hand filled: each restore is refused with its reason before
// anything live changes, and the store goes on as before.
TEST_F(BackupTest, RestoreRefusesHostileSourcesAndLeavesTheStoreAsItWas) {
  auto chat = new_chat("live");
  // A good backup from which every bad source is derived, so that each differs from it just by its
  // own change.
  fs::path good = ok("export_encrypted_backup")["backupDir"].get<std::string>();
  std::string live_db = slurp(state->db_path);
  std::string live_log = slurp(state->audit_log_path);
  TempHome other;
  int made = 0;
  // A folder with a copy of the good backup, changed by `change`.
  auto folder = [&](auto change) {
    // The running number gives each source a folder of its own, as all of them exist before the
    // first restore is tried.
    fs::path p = other.path() / std::to_string(made++);
    fs::create_directories(p);
    fs::copy_file(good / "vesk.db", p / "vesk.db");
    fs::copy_file(good / "audit.log", p / "audit.log");
    change(p);
    return p;
  };
  auto sql = [](const char* text) {
    return [text](const fs::path& p) {
      // The connection lives just inside this call, so it is closed before the restore opens the
      // file.
      auto conn = open_db(p / "vesk.db").value();
      ASSERT_TRUE(conn.exec(text)) << text;
    };
  };
  auto fresh_db = [](const char* text) {
    return [text](const fs::path& p) {
      // Starts from no file at all. open_db adds no tables itself, so the database holds just what
      // the text creates.
      fs::remove(p / "vesk.db");
      auto conn = open_db(p / "vesk.db").value();
      ASSERT_TRUE(conn.exec(text)) << text;
    };
  };
  // Opening a FIFO for reading normally waits until a writer comes, so the restore has to look at
  // the file's type or it would hang here.
  auto fifo = [](const char* name) {
    return [name](const fs::path& p) {
      fs::remove(p / name);
      ASSERT_EQ(::mkfifo((p / name).c_str(), 0600), 0);
    };
  };
  // Two refusals are told apart: a link to the live database is named as the live directory, while
  // any other link gives the system's "Too many levels of symbolic links", which an open that does
  // not follow links returns.
  auto link = [](const char* name, fs::path target) {
    return [name, target](const fs::path& p) {
      fs::remove(p / name);
      fs::create_symlink(target, p / name);
    };
  };
  const std::string usable = "Backup vesk.db is not a usable database: ";
  struct Case {
    const char* label;
    fs::path dir;
    // Looked for anywhere in the message, since the live directory case gives a part from its
    // middle.
    std::string error;
  } cases[] = {
      {"wrong tables", folder(fresh_db("CREATE TABLE messages (x TEXT); CREATE TABLE chats (y);")),
       usable},
      {"none of ours", folder(fresh_db("CREATE TABLE t (x TEXT);")),
       usable + "it holds none of the store's tables"},
      {"empty file",
       folder([](const fs::path& p) { std::ofstream(p / "vesk.db", std::ios::trunc); }),
       usable + "the file is empty"},
      {"own trigger",
       folder(sql("CREATE TRIGGER no_sends AFTER INSERT ON messages BEGIN SELECT RAISE(ABORT, "
                  "'no'); END;")),
       usable + "trigger `no_sends` is not part of the store's schema"},
      {"own view", folder(sql("CREATE VIEW v AS SELECT 1;")),
       usable + "view `v` is not part of the store's schema"},
      {"own unique index", folder(sql("CREATE UNIQUE INDEX one_per_chat ON messages(chat_id);")),
       usable + "index `one_per_chat` is not part of the store's schema"},
      {"changed table",
       folder(sql("ALTER TABLE messages ADD COLUMN extra TEXT NOT NULL DEFAULT 'x';")),
       usable + "table `messages` differs from the store's"},
      {"db is a fifo", folder(fifo("vesk.db")), usable + "not a regular file"},
      {"db links to the live file", folder(link("vesk.db", state->db_path)), "live data directory"},
      {"db links to a backup", folder(link("vesk.db", good / "vesk.db")),
       usable + "Too many levels of symbolic links (os error 40)"},
      {"audit is a fifo", folder(fifo("audit.log")),
       "Backup audit.log cannot be read: not a regular file"},
      {"audit links to /dev/zero", folder(link("audit.log", "/dev/zero")),
       "Backup audit.log cannot be read: Too many levels of symbolic links (os error 40)"},
      {"own table", folder(sql("CREATE TABLE evil (x);")),
       usable + "table `evil` is not part of the store's schema"},
      {"future user_version", folder(sql("PRAGMA user_version = 999;")),
       usable + "its user_version 999 is not the store's (0)"},
      // Every audited command reads the log's last lines: a long last line made each of
      // them (the unlock too) take time growing with its square.
      {"audit ends in a long line", folder([](const fs::path& p) {
         // 200 KiB with no line feed, well over the 64 KiB a line may have. The good entries
         // before it do not save the log.
         std::ofstream(p / "audit.log", std::ios::app) << std::string(200 * 1024, 'x');
       }),
       "Backup audit.log holds a line longer than 64 KiB: it is no audit log"},
      {"audit over the cap", folder([](const fs::path& p) {
         // Growing the file leaves a hole that reads as zeros, one byte over the cap. Those zeros
         // would also make an overlong line, so the message shows that the size is checked first.
         fs::resize_file(p / "audit.log", kMaxRestoredAuditBytes + 1);
       }),
       "Backup audit.log is larger than 1 GiB"},
  };
  for (const auto& c : cases) {
    // The folders were all filled while the array was built; from here on only the restore runs,
    // so a change in the live files is its doing.
    auto e = error("restore_encrypted_backup", {{"backupDir", c.dir.string()}});
    EXPECT_TRUE(e.starts_with(c.error) || e.find(c.error) != std::string::npos)
        << c.label << ": " << e;
    EXPECT_TRUE(folders("pre-restore-").empty()) << c.label;
    EXPECT_EQ(slurp(state->db_path), live_db) << c.label;
    EXPECT_EQ(slurp(state->audit_log_path), live_log) << c.label;
    // No staged copy may stay beside the live files, even for sources refused after being opened.
    for (const auto& entry : fs::directory_iterator(state->data_dir))
      EXPECT_EQ(entry.path().filename().string().find(".restore-"), std::string::npos)
          << c.label << ": " << entry.path();
  }
  // The store still takes writes: no trigger of a backup came in.
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "still here"}});
  EXPECT_EQ(chat_names(), std::vector<std::string>{"live"});
}

TEST_F(BackupTest, RestoreCopiesTheDatabasesPagesNotTheHoleAfterThem) {
  auto chat = new_chat("kept");
  ok("send_message", {{"chatId", chat}, {"senderId", "me"}, {"plaintext", "from the backup"}});
  fs::path dir = ok("export_encrypted_backup")["backupDir"].get<std::string>();
  auto real = fs::file_size(dir / "vesk.db");
  // Adds 1 GiB of hole behind the last page. SQLite's header records how many pages the database
  // has, so the true size can be known without the file's length.
  fs::resize_file(dir / "vesk.db", real + (std::uintmax_t{1} << 30));
  new_chat("later");
  EXPECT_EQ(ok("restore_encrypted_backup", {{"backupDir", dir.string()}}), true);
  // Leaves 1 MiB of room for small differences in size, far less than the 1 GiB that copying the
  // hole would add.
  EXPECT_LT(fs::file_size(state->db_path), real + (1u << 20));
  EXPECT_EQ(chat_names(), std::vector<std::string>{"kept"});
  EXPECT_EQ(ok("list_messages", {{"chatId", chat}})[0]["plaintext"], "from the backup");
}

// A kill between the two renames of a restore leaves the backup's database beside the old
// audit log. The journal written before the first rename lets the next start finish the
// swap from the staged copy that is left, and record the restore.
TEST_F(BackupTest, AStartFinishesARestoreCutBetweenItsRenames) {
  new_chat("from the backup");
  fs::path backup = ok("export_encrypted_backup")["backupDir"].get<std::string>();
  new_chat("later");
  const std::string backup_log = slurp(backup / "audit.log");
  // The live log has gained the export's and the later chat's events. Were both logs equal,
  // finding the backup's log in place would prove nothing.
  ASSERT_NE(slurp(state->audit_log_path), backup_log);
  const fs::path journal = state->data_dir / "restore.swap";
  // The journal carries the event's payload, so that the start can record the restore as the
  // command itself would have done.
  const Json payload = {{"snapshotDir", (backups / "pre-restore-1").string()},
                        {"sourceBackupDir", backup.string()}};
  // Lays both copies beside the live files, named with the tag, as a restore does before its
  // renames. copy_file throws if a staged copy is still there, so this also needs the round before
  // to have cleared its own.
  auto stage = [&](const std::string& tag) {
    fs::copy_file(backup / "audit.log", state->data_dir / ("audit.log" + tag));
    fs::copy_file(backup / "vesk.db", state->data_dir / ("vesk.db" + tag));
  };
  auto restore_events = [&] {
    auto events = audit_events();
    return std::count(events.begin(), events.end(), "restore_encrypted_backup");
  };

  // The state a kill after the first rename leaves.
  const std::string tag = ".restore-0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0";
  stage(tag);
  // The tag stands on the first line and the payload on the second. The stream closes here, so the
  // journal is complete before the rename.
  std::ofstream(journal) << tag << "\n" << payload.dump();
  // The database goes first, so what is left to do is the log.
  fs::rename(state->data_dir / ("vesk.db" + tag), state->db_path);

  ASSERT_TRUE(finish_interrupted_restore(state->data_dir));
  EXPECT_TRUE(slurp(state->audit_log_path).starts_with(backup_log));
  EXPECT_EQ(audit_events().back(), "restore_encrypted_backup");
  EXPECT_EQ(last_payload_hash(), payload_hash(payload));
  EXPECT_EQ(chat_names(), std::vector<std::string>{"from the backup"});
  for (const auto& entry : fs::directory_iterator(state->data_dir)) {
    auto name = entry.path().filename().string();
    EXPECT_EQ(name.find(".restore-"), std::string::npos) << name;
    EXPECT_NE(name, "restore.swap");
  }
  // The event was appended through the chain and not just written behind it.
  EXPECT_TRUE(ok("verify_audit_chain")["valid"]);
  // Killed after the event but before the journal went: the next start records nothing twice.
  std::ofstream(journal) << tag << "\n" << payload.dump();
  // No staged copies are left this time, and the log already ends with this very event, so the
  // journal is all there is to clear.
  ASSERT_TRUE(finish_interrupted_restore(state->data_dir));
  EXPECT_EQ(restore_events(), 1);
  EXPECT_FALSE(fs::exists(journal));

  // Cut before the first rename, with the journal of an earlier version (the tag alone):
  // both staged copies go in.
  new_chat("after");
  stage(tag);
  std::ofstream(journal) << tag;
  ASSERT_TRUE(finish_interrupted_restore(state->data_dir));
  EXPECT_EQ(chat_names(), std::vector<std::string>{"from the backup"});
  EXPECT_TRUE(slurp(state->audit_log_path).starts_with(backup_log));
  // Still one, because the backup's log replaced the one that held the first event, and this swap
  // then added its own.
  EXPECT_EQ(restore_events(), 1);
  // The tag alone brings no payload, so the event is recorded with an empty object.
  EXPECT_EQ(last_payload_hash(), payload_hash(Json::object()));

  // A journal cut short while written names nothing: no rename had begun, nothing moves.
  new_chat("kept");
  auto db_before = slurp(state->db_path);
  // One copy under the tag used above. The journal does not name it, so it must not be moved in.
  fs::copy_file(backup / "audit.log", state->data_dir / ("audit.log" + tag));
  std::ofstream(journal) << "../../el";
  ASSERT_TRUE(finish_interrupted_restore(state->data_dir));
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(slurp(state->db_path), db_before);
  fs::remove(state->data_dir / ("audit.log" + tag));
}

// A journal damaged into a text that names vesk.db itself, or its log, must neither throw
// away the commits a crashed session left in the write-ahead log nor stop the start.
TEST_F(BackupTest, ADamagedJournalKeepsTheCrashedSessionsLastCommits) {
  const std::string payload = R"({"snapshotDir":"x","sourceBackupDir":"y"})";
  // Put after "vesk.db", an empty text names the database itself, "-wal" its log and "-shm" its
  // index. A swap or a clean-up that took them for tags would hit the live files, with or without
  // a payload line.
  for (const std::string& journal_text : {std::string(), std::string("-wal"), "\n" + payload,
                                          "-wal\n" + payload, std::string("-shm")}) {
    // The number of chats grows by one each round, so every round looks for a name of its own: "in
    // the log 0", then "in the log 1".
    const std::string name = "in the log " + std::to_string(chat_names().size());
    // A session that committed and was killed: its last commit is still in vesk.db-wal.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Held open so that the command's connection is not the last to close: SQLite then folds the
      // log into the database and deletes it. _exit runs no destructors, so this one is not closed
      // in order and the parent's temporary folder is not removed by the child.
      auto held = open_db(state->db_path);
      auto made = command_router(*state, events, "create_chat",
                                 Json{{"name", name}, {"chatType", "group"}});
      ::_exit(held && made && *made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const fs::path wal = state->data_dir / "vesk.db-wal";
    // Makes sure the commit really is in the log; otherwise the test would pass without having
    // anything to lose.
    ASSERT_TRUE(fs::exists(wal) && fs::file_size(wal) > 0);

    std::ofstream(state->data_dir / "restore.swap") << journal_text;
    EXPECT_TRUE(finish_interrupted_restore(state->data_dir)) << '"' << journal_text << '"';
    EXPECT_FALSE(fs::exists(state->data_dir / "restore.swap"));
    // Opens the database anew, and SQLite takes the commit from the write-ahead log, provided that
    // file was left alone.
    auto names = chat_names();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end())
        << '"' << journal_text << "\" lost the last commit";
  }
  // One that cannot be read at all is left, and the start goes on.
  fs::create_directory(state->data_dir / "restore.swap");
  EXPECT_TRUE(finish_interrupted_restore(state->data_dir));
  fs::remove(state->data_dir / "restore.swap");
}

// An export or snapshot fills a folder of its own and names it only once whole: a kill
// part-way leaves no folder that looks like a backup, and the start removes what it left.
TEST_F(BackupTest, FoldersAppearWholeAndPartialOnesGoAtStart) {
  new_chat("kept");
  // No pause between them, on purpose: the names must differ even when the clock does not.
  for (int i = 0; i < 3; ++i) ok("export_encrypted_backup");
  auto made = folders("backup-");
  ASSERT_EQ(made.size(), 3u);  // exports within one millisecond get names of their own
  EXPECT_TRUE(folders(".partial-").empty());
  for (const auto& dir : made) {
    EXPECT_TRUE(fs::exists(dir / "vesk.db"));
    EXPECT_TRUE(fs::exists(dir / "audit.log"));
  }
  auto old_partial = backups / ".partial-old";
  auto fresh_partial = backups / ".partial-fresh";
  fs::create_directories(old_partial);
  std::ofstream(old_partial / "vesk.db") << "half";
  // Set after the file inside was written, since creating a file renews the folder's own time. An
  // hour of age marks it as left behind.
  fs::last_write_time(old_partial, fs::file_time_type::clock::now() - std::chrono::hours(1));
  fs::create_directories(fresh_partial);
  // Starts the app on the same home without a command, since the clean-up belongs to the start.
  auto started = vesk::testing::run_invoke(home.path(), {});
  ASSERT_EQ(started.exit_code, 0) << started.err;
  EXPECT_FALSE(fs::exists(old_partial));
  EXPECT_TRUE(fs::exists(fresh_partial));  // another copy of the app may be filling it
  // Whole backups stay, however the partial ones are dealt with.
  EXPECT_EQ(folders("backup-").size(), 3u);
}

}  // namespace
}  // namespace vesk
