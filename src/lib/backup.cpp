#include "lib/backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/trim.h"
#include "base/utf8.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "lib/startup.h"
#include "lib/vault.h"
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

// Copies `from` over `to` (created private, or truncated and made private), and flushes it
// to disk so that a rename of the copy never lands an empty file after a crash.
Result<void> copy_private(const fs::path& from, const fs::path& to) {
  UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return std::unexpected(io_error(errno));
  UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile));
  if (out.get() < 0) return std::unexpected(io_error(errno));
  if (::fchmod(out.get(), kPrivateFile) != 0) return std::unexpected(io_error(errno));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(errno));
    }
    if (n == 0) break;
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

fs::path backups_dir(const AppState& state) {
  return state.data_dir / "backups";
}

Result<fs::path> make_backup_folder(const AppState& state, const std::string& name) {
  TRY_VOID(make_dirs(backups_dir(state), kPrivateDir));
  fs::path dir = backups_dir(state) / name;
  TRY_VOID(make_dirs(dir, kPrivateDir));
  return dir;
}

// An SQLite URI for a read that writes nothing beside the file: `immutable` needs no -shm
// or -wal, which a backup folder never holds anyway.
std::string read_only_uri(const fs::path& file) {
  std::string path = fs::absolute(file).lexically_normal().string();
  std::string uri = "file:";
  for (unsigned char c : path) {
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri + "?mode=ro&immutable=1";
}

// A restore must not put a file in place of the live database that every later start would
// fail to migrate, so the source must open as SQLite and pass its quick check first.
Result<void> check_source_database(const fs::path& file) {
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(read_only_uri(file).c_str(), &handle,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(handle);
  auto refuse = [&](const std::string& why) {
    return fail(ErrorKind::Database, "Backup vesk.db is not a usable database: " + why);
  };
  if (rc != SQLITE_OK) return refuse(handle ? sqlite3_errmsg(handle) : "out of memory");
  auto stmt = db.prepare("PRAGMA quick_check");
  if (!stmt) return refuse(stmt.error().message);
  auto row = stmt->step();
  if (!row) return refuse(row.error().message);
  if (!*row) return refuse("no answer to the integrity check");
  std::string verdict = stmt->column_text(0);
  // The checker lists every problem it finds; the first few lines say enough.
  if (verdict != "ok") return refuse(std::string(utf8_prefix(verdict, 400)));
  return {};
}

bool same_file(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

// The database's write-ahead log and its index belong to the file beside them: left next to
// another file they would be replayed into it.
Result<void> remove_db_side_files(const fs::path& db_path) {
  TRY_VOID(remove_file(db_path.string() + "-wal"));
  return remove_file(db_path.string() + "-shm");
}

Result<void> rename_over(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

}  // namespace

Result<BackupExportResult> export_encrypted_backup(AppState& state) {
  fs::path dir = TRY(make_backup_folder(state, "backup-" + std::to_string(now_ts())));
  fs::path db_copy = dir / "vesk.db";
  fs::path audit_copy = dir / "audit.log";
  TRY_VOID(copy_private(state.db_path, db_copy));
  TRY_VOID(copy_private(state.audit_log_path, audit_copy));
  // After the copy, so the copied log does not hold the event of its own export.
  TRY_VOID(append_audit(state, "export_encrypted_backup", {{"backupDir", path_text(dir)}}));
  return BackupExportResult{path_text(dir), path_text(db_copy), path_text(audit_copy)};
}

Result<bool> restore_encrypted_backup(AppState& state, const std::string& backup_dir) {
  std::string source_text(trim(backup_dir));
  fs::path source(source_text);
  fs::path source_db = source / "vesk.db";
  fs::path source_audit = source / "audit.log";
  if (!has_metadata(source_db) || !has_metadata(source_audit))
    return fail("Backup folder must contain vesk.db and audit.log");
  // Copying the live files onto themselves would truncate them.
  if (same_file(source_db, state.db_path) || same_file(source_audit, state.audit_log_path))
    return fail("Backup folder is the live data directory; choose a backup folder");
  TRY_VOID(check_source_database(source_db));

  fs::path snapshot = TRY(make_backup_folder(state, "pre-restore-" + std::to_string(now_ts())));
  // Without a whole snapshot the restore would leave no copy of the user's data: stop here,
  // before anything live is touched.
  if (has_metadata(state.db_path)) TRY_VOID(copy_private(state.db_path, snapshot / "vesk.db"));
  if (has_metadata(state.audit_log_path))
    TRY_VOID(copy_private(state.audit_log_path, snapshot / "audit.log"));

  // Each live file is replaced by a rename of a full copy in the same folder, so that it is
  // at every moment either the old file or the new one, never a half-written one.
  std::string tag = ".restore-" + new_uuid();
  fs::path db_temp = state.data_dir / ("vesk.db" + tag);
  fs::path audit_temp = state.data_dir / ("audit.log" + tag);
  auto prepared = copy_private(source_db, db_temp);
  if (prepared) prepared = copy_private(source_audit, audit_temp);
  if (!prepared) {
    (void)remove_file(db_temp);
    (void)remove_file(audit_temp);
    return std::unexpected(prepared.error());
  }
  auto replaced = remove_db_side_files(state.db_path);
  if (replaced) replaced = rename_over(db_temp, state.db_path);
  if (replaced) replaced = rename_over(audit_temp, state.audit_log_path);
  if (!replaced) {
    (void)remove_file(db_temp);
    (void)remove_file(audit_temp);
    return std::unexpected(replaced.error());
  }

  TRY_VOID(migrate(state.db_path));
  TRY_VOID(append_audit(state, "restore_encrypted_backup",
                        {{"snapshotDir", path_text(snapshot)}, {"sourceBackupDir", source_text}}));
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
  TRY_VOID(remove_file(state.db_path));
  TRY_VOID(remove_db_side_files(state.db_path));
  std::error_code ec;
  fs::remove_all(state.attachments_dir, ec);
  if (ec) return std::unexpected(io_error(ec.value()));
  TRY_VOID(make_dirs(state.attachments_dir, kPrivateDir));
  TRY_VOID(remove_file(state.audit_log_path));
  TRY_VOID(create_private_file(state.audit_log_path));
  TRY_VOID(remove_file(state.data_dir / "master.key"));

  auto entry = TRY(state.credentials.entry(state.keychain_service, kMasterKeyAccount));
  (void)state.credentials.remove(entry);  // none to delete is fine

  // SQLite gives a new database file the process's default mode; made private first, its
  // -wal and -shm files follow its mode.
  TRY_VOID(create_private_file(state.db_path));
  TRY_VOID(migrate(state.db_path));
  {
    auto flag = state.online_mode.lock();
    if (!flag) return fail("Online state unavailable");
    **flag = false;
  }
  return true;
}

}  // namespace vesk
