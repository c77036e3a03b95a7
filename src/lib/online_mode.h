#pragma once
#include "lib/app_state.h"
#include "base/error.h"

namespace vesk {

// Sets the online flag at once and persists it as the setting `online_mode`; runs while
// locked.
Result<bool> set_online_mode(AppState& state, bool online);

}  // namespace vesk
