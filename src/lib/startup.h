#pragma once
#include <memory>

#include "lib/app_state.h"
#include "base/error.h"

namespace vesk {

// Steps that every process of ours shares (the desktop app and the command-line driver):
// resolve the home folder, prepare the data directory, migrate the database, read the
// online flag. The state starts locked.
Result<std::unique_ptr<AppState>> init_app_state();

}  // namespace vesk
