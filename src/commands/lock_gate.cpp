#include "commands/lock_gate.h"

namespace vesk {

// The guard is released on return, so the command itself runs without holding this mutex.
Result<void> ensure_unlocked(AppState& state) {
  auto flag = state.locked.lock();
  if (!flag) return fail("Lock poisoned");
  if (**flag) return fail("App is locked");
  return {};
}

}  // namespace vesk
