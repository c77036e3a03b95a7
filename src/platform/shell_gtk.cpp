/*
 * Reports failure at once: no window opens and neither argument is read.
 */
#include "platform/shell.h"

namespace vesk {

Result<void> run_shell(const HostConfig&, AppState&) {
  return fail("the desktop window is not available yet");
}

}  // namespace vesk
