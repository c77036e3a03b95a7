#pragma once
// The desktop shell: the main window with its web view, the custom scheme that serves the
// embedded front end, and the channel that carries commands, replies and events.

#include "lib/app_state.h"
#include "lib/error.h"
#include "lib/host_config.h"

namespace vesk {

// Opens the main window and runs the event loop until the application quits.
Result<void> run_shell(const HostConfig& config, AppState& state);

}  // namespace vesk
