#pragma once
// The agent registry: the six default agents, the stored agent list and the permission gate.

#include "lib/db.h"
#include "lib/error.h"

namespace vesk {

// Inserts each default agent that is missing, leaving present rows (edited ones too) alone;
// stops at the first insert that fails.
Result<void> ensure_default_agents(Db& db);

}  // namespace vesk
