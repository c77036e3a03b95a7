#pragma once
// The hash-chained audit log: one compact JSON line per event with sorted keys.

#include <nlohmann/json.hpp>
#include <string_view>

#include "lib/app_state.h"
#include "lib/error.h"

namespace vesk {

// Appends one event; only the digest of the payload's compact JSON is stored.
Result<void> append_audit(AppState& state, std::string_view event, const nlohmann::json& payload);

}  // namespace vesk
