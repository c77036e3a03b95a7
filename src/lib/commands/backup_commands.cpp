/*
 * Adds the export, restore and wipe commands to the table; export and restore are under
 * Gate::Locked, while the wipe is under Gate::Open and takes no arguments.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"

namespace vesk {

void add_backup_commands(CommandTable& t) {
  add(t, make_command("export_encrypted_backup", Gate::Locked,
                      not_built<>("export_encrypted_backup")));
  add(t, make_command("restore_encrypted_backup", Gate::Locked, {"backupDir"},
                      not_built<std::string>("restore_encrypted_backup")));
  add(t, make_command("wipe_local_data", Gate::Open, not_built<>("wipe_local_data")));
}

}  // namespace vesk
