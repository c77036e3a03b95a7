#pragma once
#include <expected>
#include <string>

#include "lib/app_state.h"
#include "base/error.h"

namespace vesk {

// The lock gate of the data and agent commands.
Result<void> ensure_unlocked(AppState& state);

}  // namespace vesk
