#pragma once
// The agent registry: the six default agents, the stored agent list and the permission gate.

#include <string>
#include <string_view>
#include <vector>

#include "lib/agents/agent_config.h"
#include "lib/app_state.h"
#include "lib/db.h"
#include "base/error.h"

namespace vesk {

// Inserts each default agent that is missing, leaving present rows (edited ones too) alone;
// stops at the first insert that fails.
Result<void> ensure_default_agents(Db& db);

// The compact JSON text a permission set is stored as.
std::string permissions_text(const AgentPermissionSet& permissions);

// A stored permission text that cannot be read in full (any missing, repeated or ill-typed
// key) counts as no permission at all.
AgentPermissionSet read_permissions(std::string_view text);

Result<std::vector<AgentConfig>> list_agents(AppState& state);
Result<AgentConfig> upsert_agent(AppState& state, const AgentConfig& agent);

// The key the gate looks an agent name up by: Unicode-trimmed and lower-cased.
std::string agent_lookup_key(std::string_view name);

// Resolves the typed agent name (with its aliases) and checks that the agent is enabled and
// holds every permission that is true in `required`.
Result<AgentConfig> ensure_agent_runtime_permissions(Db& db, std::string_view agent_name,
                                                     const AgentPermissionSet& required);

// The permissions of the runs that go through the OpenClaw tool.
inline constexpr AgentPermissionSet kOpenClawRunPermissions{true, true, true, false};

}  // namespace vesk
