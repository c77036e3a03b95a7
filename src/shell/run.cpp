/*
 * Builds the application state, then the host configuration on a thread of its own, and lends both
 * to the window's event loop. A step that fails prints its error to stderr and ends the run with
 * exit code 101. Both objects belong to run_app, so they outlive the loop that borrows them.
 */
#include <pthread.h>

#include <cstdio>
#include <cstring>

#include "shell/host_config.h"
#include "lib/startup.h"
#include "shell/embedded.h"
#include "shell/shell.h"

// The app's start-up: kept apart from the rest of start-up because it links the window.
namespace vesk {

namespace {

struct ConfigJob {
  Result<HostConfig> result = fail("host configuration was not built");
};

void* build_config_thread(void* arg) {
  auto* job = static_cast<ConfigJob*>(arg);
  job->result = build_host_config(embedded_bundle());
  return nullptr;
}

}  // namespace

int run() {
  return run_app(nullptr);
}

int run_app(const ShellProbe* probe) {
  auto state = init_app_state();
  if (!state) {
    std::fprintf(stderr, "failed to initialize application state: %s\n",
                 err_to_string(state.error()).c_str());
    return 101;
  }

  ConfigJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_config_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    return 101;
  }
  pthread_setname_np(thread, "host-config");
  // job lives on this stack and the thread writes into it, so the join must come before the result
  // is read.
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "host configuration: %s\n", err_to_string(job.result.error()).c_str());
    std::fprintf(stderr, "creating the host configuration failed\n");
    return 101;
  }

  auto ran = run_shell(*job.result, **state, probe);
  if (!ran) {
    std::fprintf(stderr, "error while running the application: %s\n",
                 err_to_string(ran.error()).c_str());
    return 101;
  }
  // release() gives up the state without destroying it, because the command's thread still uses
  // it; after a clean end it is destroyed on return.
  if (*ran == ShellEnd::CommandLeftRunning) (void)state->release();
  return 0;
}

}  // namespace vesk
