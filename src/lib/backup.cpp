#include "lib/backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/text.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "lib/startup.h"
#include "lib/vault.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// Backups hold the store's sealed data and its audit trail: as private as the store.
constexpr unsigned kPrivateDir = 0700;
constexpr mode_t kPrivateFile = 0600;

std::string path_text(const fs::path& p) {
  return utf8_lossy(p.string());
}

bool has_metadata(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// Removes a file; one that is not there is no failure.
Result<void> remove_file(const fs::path& p) {
  if (::unlink(p.c_str()) == 0 || errno == ENOENT) return {};
  return std::unexpected(io_error(errno));
}

Result<void> create_private_file(const fs::path& p) {
  UniqueFd out(::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile));
  if (out.get() < 0) return std::unexpected(io_error(errno));
  return {};
}

// Copies what `in` reads over `to` (created private, or truncated and made private), at most
// `cap` bytes, and flushes it to disk so that a rename of the copy never lands an empty file
// after a crash. Past the cap the copy stops with `too_big` as the error.
Result<void> copy_fd_private(const UniqueFd& in, const fs::path& to, std::uint64_t cap,
                             const std::string& too_big) {
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile));
  if (out.get() < 0) return std::unexpected(io_error(errno));
  if (::fchmod(out.get(), kPrivateFile) != 0) return std::unexpected(io_error(errno));
  char buf[1 << 16];
  std::uint64_t copied = 0;
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
    copied += static_cast<std::uint64_t>(n);
    if (copied > cap) return fail(too_big);
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out.get(), buf + done, static_cast<std::size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(io_error(errno));
      }
      done += w;
    }
  }
  if (::fsync(out.get()) != 0) return std::unexpected(io_error(errno));
  return {};
}

// Copies one of our own files (the live store, a snapshot of it).
Result<void> copy_private(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return std::unexpected(io_error(errno));
  return copy_fd_private(in, to, UINT64_MAX, "");
}

fs::path backups_dir(const AppState& state) {
  return state.data_dir / "backups";
}

Result<fs::path> make_backup_folder(const AppState& state, const std::string& name) {
  TRY(make_dirs(backups_dir(state), kPrivateDir));
  fs::path dir = backups_dir(state) / name;
  TRY(make_dirs(dir, kPrivateDir));
  return dir;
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

// The copy in the data directory becomes the store: migrated as every start would migrate
// it, then held to the store's schema, before anything live changes.
Result<void> prepare_database_copy(Db& source, const fs::path& copy) {
  TRY(create_private_file(copy));
  if (auto copied = copy_database(source, copy); !copied) return unusable(copied.error().message);
  if (auto migrated = migrate(copy); !migrated) return unusable(migrated.error().message);
  {
    auto db = open_db(copy);
    if (!db) return unusable(db.error().message);
    if (auto checked = check_store_schema(*db); !checked) return unusable(checked.error().message);
  }
  // Closed, the copy's log is folded in; what is left beside it would follow no file.
  return remove_db_side_files(copy);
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

}  // namespace

Result<BackupExportResult> export_encrypted_backup(AppState& state) {
  fs::path dir = TRY(make_backup_folder(state, "backup-" + std::to_string(now_ts())));
  fs::path db_copy = dir / "vesk.db";
  fs::path audit_copy = dir / "audit.log";
  TRY(copy_private(state.db_path, db_copy));
  TRY(copy_private(state.audit_log_path, audit_copy));
  // After the copy, so the copied log does not hold the event of its own export.
  TRY(append_audit(state, "export_encrypted_backup", {{"backupDir", path_text(dir)}}));
  return BackupExportResult{path_text(dir), path_text(db_copy), path_text(audit_copy)};
}

Result<bool> restore_encrypted_backup(AppState& state, const std::string& backup_dir) {
  std::string source_text(trim(backup_dir));
  fs::path source(source_text);
  // Both sources are opened before anything is judged, without following a link and without
  // blocking (a FIFO would hold the worker, /dev/zero would copy for ever), and each must be
  // a regular file.
  if (!has_metadata(source / "vesk.db") || !has_metadata(source / "audit.log"))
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
  auto prepared = prepare_database_copy(source_store, db_temp);
  if (prepared)
    prepared = copy_fd_private(source_audit->fd, audit_temp, kMaxRestoredAuditBytes, too_big);
  if (!prepared) {
    discard_temps();
    return std::unexpected(prepared.error());
  }

  auto snapshot = make_backup_folder(state, "pre-restore-" + std::to_string(now_ts()));
  // Without a whole snapshot the restore would leave no copy of the user's data: stop here,
  // before anything live is touched.
  bool had_db = has_metadata(state.db_path), had_audit = has_metadata(state.audit_log_path);
  Result<void> saved = snapshot ? Result<void>{} : std::unexpected(snapshot.error());
  if (saved && had_db) saved = copy_private(state.db_path, *snapshot / "vesk.db");
  if (saved && had_audit) saved = copy_private(state.audit_log_path, *snapshot / "audit.log");
  if (!saved) {
    discard_temps();
    return std::unexpected(saved.error());
  }

  auto replaced = remove_db_side_files(state.db_path);
  if (replaced) replaced = rename_over(db_temp, state.db_path);
  if (replaced) replaced = rename_over(audit_temp, state.audit_log_path);
  if (replaced)
    replaced =
        append_audit(state, "restore_encrypted_backup",
                     {{"snapshotDir", path_text(*snapshot)}, {"sourceBackupDir", source_text}});
  if (!replaced) {
    discard_temps();
    // Whatever part of the swap happened is undone from the snapshot, so the live store is
    // as it was before the command.
    (void)put_back(state, *snapshot, had_db, had_audit, tag);
    return std::unexpected(replaced.error());
  }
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
  TRY(make_dirs(state.attachments_dir, kPrivateDir));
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
