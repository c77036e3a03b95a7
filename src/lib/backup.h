#pragma once
// Backup, restore and wipe of the data directory as a whole.

#include <string>
#include <tuple>

#include "lib/app_state.h"
#include "base/error.h"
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

// Copies vesk.db and audit.log into backups/backup-<ms>. What the database holds sealed
// stays sealed; neither the master key nor the wallet key file is copied.
Result<BackupExportResult> export_encrypted_backup(AppState& state);

// Puts a backup folder's vesk.db and audit.log in place of the live ones, after saving the
// live ones into backups/pre-restore-<ms>.
Result<bool> restore_encrypted_backup(AppState& state, const std::string& backup_dir);

// Removes the store and the master key, re-creates an empty store, and leaves the back end
// locked and offline. Backups and the wallet key file stay.
Result<bool> wipe_local_data(AppState& state);

}  // namespace vesk
