#include "lib/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/base64.h"
#include "base/text.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "lib/vault.h"
#include "platform/private_files.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& p) {
  return utf8_lossy(p.string());
}

fs::path backups_dir(const AppState& state) {
  return state.data_dir / "backups";
}

// A backup folder is filled under a name of its own (backups/.partial-<id>) and renamed to
// `name` only when whole, so an interrupted export or snapshot never leaves a folder that
// looks like a backup. The leftovers are removed at start-up.
Result<fs::path> make_partial_folder(const AppState& state) {
  TRY(make_dirs(backups_dir(state), kPrivateDirMode));
  fs::path dir = backups_dir(state) / (std::string(kPartialBackupPrefix) + new_uuid());
  TRY(make_dirs(dir, kPrivateDirMode));
  return dir;
}

// Gives a whole partial folder its name; a folder of that name already there (two exports
// in one millisecond) gets a numbered name beside it.
Result<fs::path> name_backup_folder(const AppState& state, const fs::path& partial,
                                    const std::string& name) {
  for (int n = 1;; ++n) {
    fs::path dir = backups_dir(state) / (n == 1 ? name : name + "-" + std::to_string(n));
    if (::rename(partial.c_str(), dir.c_str()) == 0) {
      TRY(sync_dir(backups_dir(state)));
      return dir;
    }
    if ((errno != EEXIST && errno != ENOTEMPTY) || n >= 100) {
      auto failed = io_error(errno);
      std::error_code ec;
      fs::remove_all(partial, ec);
      return std::unexpected(failed);
    }
  }
}

Result<void> remove_db_side_files(const fs::path& db_path);

std::unexpected<Error> unusable(const std::string& why) {
  return fail(ErrorKind::Database, "Backup vesk.db is not a usable database: " + why);
}

// The name under which SQLite opens a file we already hold open: the same file, whatever
// the folder's name for it has become since.
fs::path held_path(const UniqueFd& fd) {
  return fs::path("/proc/self/fd") / std::to_string(fd.get());
}

// A restore must not put a file in place of the live database that every later start would
// fail to migrate, so the source must open as SQLite and pass its quick check first.
Result<Db> open_source_database(const RegularFile& file) {
  if (file.st.st_size == 0) return unusable("the file is empty");
  auto db = open_db_read_only(held_path(file.fd));
  if (!db) return unusable(db.error().message);
  auto stmt = db->prepare("PRAGMA quick_check");
  if (!stmt) return unusable(stmt.error().message);
  auto row = stmt->step();
  if (!row) return unusable(row.error().message);
  if (!*row) return unusable("no answer to the integrity check");
  std::string verdict = stmt->column_text(0);
  // The checker lists every problem it finds; the first few lines say enough.
  if (verdict != "ok") return unusable(std::string(utf8_prefix(verdict, 400)));
  // A database of none of our tables would be migrated into an empty store: the restore
  // would wipe the user's data in the name of bringing it back.
  auto ours = db->prepare(
      "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('users', 'chats', "
      "'messages', 'settings')");
  if (!ours) return unusable(ours.error().message);
  auto counted = ours->step();
  if (!counted || !*counted || ours->column_int(0) == 0)
    return unusable("it holds none of the store's tables");
  return std::move(*db);
}

constexpr const char* kRestoreEvent = "restore_encrypted_backup";

// A backup holds no key of its own: its chat keys and device identity are sealed under the
// master key of the device that made it. Restored where that key is not, every message and
// attachment in it would stay unreadable, so such a backup is refused while nothing has
// changed.
Result<void> check_sealed_data_opens(AppState& state, Db& db) {
  // A credential store that cannot be read now says nothing about the backup: its own error
  // is the answer, not a verdict on every key.
  TRY(get_master_key(state));
  int chats = 0, closed = 0;
  {
    auto stmt = TRY(db.prepare("SELECT session_key_wrapped FROM chats"));
    while (TRY(stmt.step())) {
      ++chats;
      if (!unwrap_with_master(state, stmt.column_blob(0))) ++closed;
    }
  }
  bool identity_closed = false;
  if (auto sealed = TRY(get_setting(db, "identity_secret_wrapped"))) {
    auto bytes = base64_decode(*sealed);
    identity_closed = !bytes || !unwrap_with_master(state, *bytes);
  }
  if (closed == 0 && !identity_closed) return {};
  std::string what;
  if (closed > 0)
    what = std::to_string(closed) + " of its " + std::to_string(chats) + " chat key" +
           (chats == 1 ? "" : "s");
  if (identity_closed) what += (what.empty() ? "" : " and ") + std::string("its device identity");
  return fail("This backup cannot be restored on this device: " + what +
              " cannot be opened with this device's key, which the system's credential store "
              "keeps. A backup holds no keys of its own, so it can be restored only where the "
              "key of the device that made it is kept. Nothing was changed.");
}

// The copy in the data directory becomes the store: migrated as every start would migrate
// it, then held to the store's schema, before anything live changes.
Result<void> prepare_database_copy(AppState& state, Db& source, const fs::path& copy) {
  TRY(create_private_file(copy));
  if (auto copied = copy_database(source, copy); !copied) return unusable(copied.error().message);
  if (auto migrated = migrate(copy); !migrated) return unusable(migrated.error().message);
  {
    auto db = open_db(copy);
    if (!db) return unusable(db.error().message);
    if (auto checked = check_store_schema(*db); !checked) return unusable(checked.error().message);
    TRY(check_sealed_data_opens(state, *db));
  }
  // Closed, the copy's log is folded in; what is left beside it would follow no file.
  TRY(remove_db_side_files(copy));
  return sync_file(copy);
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The database's write-ahead log and its index belong to the file beside them: left next to
// another file they would be replayed into it.
Result<void> remove_db_side_files(const fs::path& db_path) {
  TRY(remove_file(db_path.string() + "-wal"));
  return remove_file(db_path.string() + "-shm");
}

Result<void> rename_over(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

// Puts the snapshot's files back in place of the live ones, each by a rename of a copy.
Result<void> put_back(const AppState& state, const fs::path& snapshot, bool had_db, bool had_audit,
                      const std::string& tag) {
  fs::path db_temp = state.data_dir / ("vesk.db" + tag + "-back");
  fs::path audit_temp = state.data_dir / ("audit.log" + tag + "-back");
  Result<void> done;
  if (had_db) {
    done = copy_private(snapshot / "vesk.db", db_temp);
    if (done) done = remove_db_side_files(state.db_path);
    if (done) done = rename_over(db_temp, state.db_path);
  }
  if (done && had_audit) {
    done = copy_private(snapshot / "audit.log", audit_temp);
    if (done) done = rename_over(audit_temp, state.audit_log_path);
  } else if (done) {
    done = remove_file(state.audit_log_path);
  }
  (void)remove_file(db_temp);
  (void)remove_file(audit_temp);
  return done;
}

// The swap of a restore is two renames. Before the first, the journal names the staged
// pair (its first line) and the restore's audit payload (its second); a start that finds
// the journal finishes the swap from the staged files that are left and records the event,
// so the database and the audit log always come from the same backup and the log says so.
fs::path journal_path(const fs::path& data_dir) {
  return data_dir / "restore.swap";
}

struct Journal {
  std::string tag;
  nlohmann::json payload = nlohmann::json::object();
};

std::string journal_text(const std::string& tag, const nlohmann::json& payload) {
  return tag + "\n" + payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A journal of an earlier version holds the tag alone; a payload line that does not read
// leaves the event without its paths rather than the swap unfinished.
Journal read_journal(std::string_view text) {
  auto line_end = text.find('\n');
  Journal journal{std::string(text.substr(0, line_end))};
  if (line_end == std::string_view::npos) return journal;
  auto payload = nlohmann::json::parse(text.substr(line_end + 1), nullptr, false);
  if (payload.is_object()) journal.payload = std::move(payload);
  return journal;
}

Result<void> swap_in(const fs::path& data_dir, const std::string& tag) {
  fs::path db_temp = data_dir / ("vesk.db" + tag);
  fs::path audit_temp = data_dir / ("audit.log" + tag);
  if (entry_exists(db_temp)) {
    TRY(remove_db_side_files(data_dir / "vesk.db"));
    TRY(rename_over(db_temp, data_dir / "vesk.db"));
  }
  if (entry_exists(audit_temp)) TRY(rename_over(audit_temp, data_dir / "audit.log"));
  return sync_dir(data_dir);
}

bool is_swap_tag(std::string_view tag) {
  constexpr std::string_view kPrefix = ".restore-";
  if (!tag.starts_with(kPrefix) || tag.size() > 64) return false;
  return std::all_of(tag.begin() + kPrefix.size(), tag.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == '-';
  });
}

}  // namespace

Result<BackupExportResult> export_encrypted_backup(AppState& state) {
  fs::path partial = TRY(make_partial_folder(state));
  auto copied = copy_private(state.db_path, partial / "vesk.db");
  if (copied) copied = copy_private(state.audit_log_path, partial / "audit.log");
  if (!copied) {
    std::error_code ec;
    fs::remove_all(partial, ec);
    return std::unexpected(copied.error());
  }
  fs::path dir = TRY(name_backup_folder(state, partial, "backup-" + std::to_string(now_ts())));
  fs::path db_copy = dir / "vesk.db";
  fs::path audit_copy = dir / "audit.log";
  // After the copy, so the copied log does not hold the event of its own export.
  TRY(append_audit(state, "export_encrypted_backup", {{"backupDir", path_text(dir)}}));
  return BackupExportResult{path_text(dir), path_text(db_copy), path_text(audit_copy)};
}

Result<void> finish_interrupted_restore(const fs::path& data_dir) {
  fs::path journal_file = journal_path(data_dir);
  if (!entry_exists(journal_file)) return {};
  // A journal that cannot be read says nothing that could be acted on, and must not keep
  // the app from starting.
  auto text = read_whole_file(journal_file);
  if (!text) return {};
  auto journal = read_journal(*text);
  // A journal that names no swap of ours (cut short while written, or damaged) guards
  // nothing: no rename had started. Its text must not pick the files to move: an empty tag
  // would name vesk.db itself and remove the log of the last session's commits.
  if (!is_swap_tag(journal.tag)) {
    (void)remove_file(journal_file);
    return {};
  }
  TRY(swap_in(data_dir, journal.tag));
  // An event that cannot be written now must not keep the app from starting: the journal
  // stays, and a later start records it.
  if (!append_audit_once(data_dir / "audit.log", kRestoreEvent, journal.payload)) return {};
  return remove_file(journal_file);
}

Result<bool> restore_encrypted_backup(AppState& state, const std::string& backup_dir) {
  std::string source_text(trim(backup_dir));
  fs::path source(source_text);
  // Both sources are opened before anything is judged, without following a link and without
  // blocking (a FIFO would hold the worker, /dev/zero would copy for ever), and each must be
  // a regular file.
  if (!entry_exists(source / "vesk.db") || !entry_exists(source / "audit.log"))
    return fail("Backup folder must contain vesk.db and audit.log");
  // Copying the live files onto themselves would truncate them.
  if (same_file(source / "vesk.db", state.db_path) ||
      same_file(source / "audit.log", state.audit_log_path))
    return fail("Backup folder is the live data directory; choose a backup folder");
  auto source_db = open_regular_file(source / "vesk.db");
  auto source_audit = open_regular_file(source / "audit.log");
  if (!source_db) return unusable(source_db.error().message);
  if (!source_audit)
    return fail("Backup audit.log cannot be read: " + err_to_string(source_audit.error()));
  const std::string too_big =
      "Backup audit.log is larger than " + std::to_string(kMaxRestoredAuditBytes >> 30) + " GiB";
  if (static_cast<std::uint64_t>(source_audit->st.st_size) > kMaxRestoredAuditBytes)
    return fail(too_big);
  Db source_store = TRY(open_source_database(*source_db));

  // Each live file is replaced by a rename of a full copy in the same folder, so that it is
  // at every moment either the old file or the new one, never a half-written one.
  std::string tag = ".restore-" + new_uuid();
  fs::path db_temp = state.data_dir / ("vesk.db" + tag);
  fs::path audit_temp = state.data_dir / ("audit.log" + tag);
  auto discard_temps = [&] {
    (void)remove_file(db_temp);
    (void)remove_db_side_files(db_temp);
    (void)remove_file(audit_temp);
  };
  auto prepared = prepare_database_copy(state, source_store, db_temp);
  if (prepared)
    prepared = copy_fd_private(source_audit->fd, audit_temp, kMaxRestoredAuditBytes, too_big);
  // Every audited command reads the log's last lines; a log with a line no entry can be is
  // no log of ours.
  if (prepared)
    if (auto shape = check_audit_line_lengths(audit_temp); !shape)
      prepared = fail("Backup " + shape.error().message);
  if (!prepared) {
    discard_temps();
    return std::unexpected(prepared.error());
  }

  auto partial = make_partial_folder(state);
  // Without a whole snapshot the restore would leave no copy of the user's data: stop here,
  // before anything live is touched.
  bool had_db = entry_exists(state.db_path), had_audit = entry_exists(state.audit_log_path);
  Result<void> saved = partial ? Result<void>{} : std::unexpected(partial.error());
  if (saved && had_db) saved = copy_private(state.db_path, *partial / "vesk.db");
  if (saved && had_audit) saved = copy_private(state.audit_log_path, *partial / "audit.log");
  Result<fs::path> snapshot = std::unexpected(Error{});
  if (saved) {
    snapshot = name_backup_folder(state, *partial, "pre-restore-" + std::to_string(now_ts()));
    if (!snapshot) saved = std::unexpected(snapshot.error());
  } else if (partial) {
    std::error_code ec;
    fs::remove_all(*partial, ec);
  }
  nlohmann::json event_payload;
  if (saved) {
    event_payload = {{"snapshotDir", path_text(*snapshot)}, {"sourceBackupDir", source_text}};
    std::string text = journal_text(tag, event_payload);
    saved = write_private_file(
        journal_path(state.data_dir),
        std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  }
  if (!saved) {
    discard_temps();
    return std::unexpected(saved.error());
  }

  auto replaced = swap_in(state.data_dir, tag);
  if (replaced) replaced = append_audit(state, kRestoreEvent, event_payload);
  if (!replaced) {
    discard_temps();
    // Whatever part of the swap happened is undone from the snapshot, so the live store is
    // as it was before the command.
    (void)put_back(state, *snapshot, had_db, had_audit, tag);
    (void)remove_file(journal_path(state.data_dir));
    return std::unexpected(replaced.error());
  }
  // The swap is done and recorded: a failure to remove the journal now only makes the next
  // start look again, and find the event already written.
  (void)remove_file(journal_path(state.data_dir));
  return true;
}

Result<bool> wipe_local_data(AppState& state) {
  // Locked first: a wipe that stops part-way must not leave the gated commands open over
  // a half-removed store.
  {
    auto flag = state.locked.lock();
    if (!flag) return fail("Lock state unavailable");
    **flag = true;
  }
  TRY(remove_file(state.db_path));
  TRY(remove_db_side_files(state.db_path));
  std::error_code ec;
  fs::remove_all(state.attachments_dir, ec);
  if (ec) return std::unexpected(io_error(ec.value()));
  TRY(make_dirs(state.attachments_dir, kPrivateDirMode));
  TRY(remove_file(state.audit_log_path));
  TRY(create_private_file(state.audit_log_path));
  TRY(remove_file(state.data_dir / "master.key"));

  auto entry = TRY(state.credentials.entry(state.keychain_service, kMasterKeyAccount));
  (void)state.credentials.remove(entry);  // none to delete is fine

  // SQLite gives a new database file the process's default mode; made private first, its
  // -wal and -shm files follow its mode.
  TRY(create_private_file(state.db_path));
  TRY(migrate(state.db_path));
  {
    auto flag = state.online_mode.lock();
    if (!flag) return fail("Online state unavailable");
    **flag = false;
  }
  return true;
}

}  // namespace vesk
