#pragma once
// Backup, restore and wipe of the data directory as a whole.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <tuple>

#include "base/error.h"
#include "lib/app_state.h"
#include "lib/records.h"

namespace vesk {

struct BackupExportResult {
  std::string backup_dir;
  std::string db_file;
  std::string audit_file;
};
inline constexpr auto fields_of(const BackupExportResult*) {
  return std::tuple{field("backupDir", &BackupExportResult::backup_dir),
                    field("dbFile", &BackupExportResult::db_file),
                    field("auditFile", &BackupExportResult::audit_file)};
}

// Names of backup folders still being filled; the start removes old ones.
inline constexpr std::string_view kPartialBackupPrefix = ".partial-";

// Copies vesk.db and audit.log into backups/backup-<ms> (backup-<ms>-2 and so on when that
// name is taken), which appears only once whole. What the database holds sealed
// stays sealed; neither the master key nor the wallet key file is copied.
Result<BackupExportResult> export_encrypted_backup(AppState& state);

// A restored audit.log larger than this is refused.
inline constexpr std::uint64_t kMaxRestoredAuditBytes = std::uint64_t{1} << 30;

// Puts a backup folder's vesk.db and audit.log in place of the live ones, after saving the
// live ones into backups/pre-restore-<ms>. The backup's database is copied page by page,
// migrated, held to the store's schema, and its sealed chat keys and device identity must
// open with this device's master key, before anything live changes; a failure after the
// swap puts the snapshot back.
Result<bool> restore_encrypted_backup(AppState& state, const std::string& backup_dir);

// Removes the store and the master key, re-creates an empty store, and leaves the back end
// locked and offline. Backups and the wallet key file stay.
Result<bool> wipe_local_data(AppState& state);

// Finishes the swap of a restore that was cut short between its renames (the journal
// restore.swap in the data directory), so the database and audit log are of one backup, and
// appends the restore's event when the log does not end with it yet. Run at start-up,
// before the leftovers of other commands are removed.
Result<void> finish_interrupted_restore(const std::filesystem::path& data_dir);

}  // namespace vesk
