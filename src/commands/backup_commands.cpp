/*
 * Registers backup export, restore and local wipe as calls on the shared state. The router refuses
 * export and restore while the app is locked.
 */
#include <string>

#include "lib/backup.h"
#include "commands/router.h"

namespace vesk {

void add_backup_commands(CommandTable& t) {
  add(t, make_command("export_encrypted_backup", Gate::Locked,
                      [](CommandContext& ctx) { return export_encrypted_backup(ctx.state); }));
  // A missing `backupDir` is reported before the lock is looked at, because decoding runs ahead of
  // the gate.
  add(t, make_command("restore_encrypted_backup", Gate::Locked, {"backupDir"},
                      [](CommandContext& ctx, PathText backup_dir) {
                        return restore_encrypted_backup(ctx.state, backup_dir.value);
                      }));
  add(t, make_command("wipe_local_data", Gate::Open,
                      [](CommandContext& ctx) { return wipe_local_data(ctx.state); }));
}

}  // namespace vesk
