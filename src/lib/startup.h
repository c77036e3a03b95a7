#pragma once
#include <memory>

#include "lib/app_state.h"
#include "base/error.h"

namespace vesk {

// Steps that every process of ours shares (the desktop app and the command-line driver):
// resolve the home folder, prepare the data directory, migrate the database, read the
// online flag. The state starts locked.
Result<std::unique_ptr<AppState>> init_app_state();

// Creates each missing component of `dir`; the last one with `mode`, parents with the
// default mode. An existing directory is no error; an existing file is.
Result<void> make_dirs(const std::filesystem::path& dir, unsigned mode);

// The process entry's one call: start-up, host configuration, then the desktop shell.
int run();

}  // namespace vesk
