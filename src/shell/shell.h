#pragma once
// The desktop shell: the main window with its web view, the custom scheme that serves the
// embedded front end, and the channel that carries commands, replies and events.

#include <functional>
#include <string>

#include "lib/app_state.h"
#include "base/error.h"
#include "shell/host_config.h"

namespace vesk {

// For the whole-app tests and the benchmarks only (the app passes none): once the page has
// loaded, `script` runs in it as the body of an async function, `done` gets whether it
// resolved and its JSON value (or the error text), and the window closes.
struct ShellProbe {
  std::string script;
  // An origin added to frame-src, so that a test can frame a page of another origin.
  std::string frame_origin;
  std::function<void(bool resolved, const std::string& result)> done;
};

enum class ShellEnd {
  Clean,
  // The window closed while a command was running: its thread still uses the state, which
  // must then live to the end of the process.
  CommandLeftRunning,
};

// Opens the main window and runs the event loop until the application quits.
Result<ShellEnd> run_shell(const HostConfig& config, AppState& state,
                           const ShellProbe* probe = nullptr);

// The process entry's one call: start-up, host configuration, then the desktop shell.
int run();

// Start-up, the host configuration on its own thread, then the shell: `run` with a probe.
int run_app(const ShellProbe* probe);

}  // namespace vesk
