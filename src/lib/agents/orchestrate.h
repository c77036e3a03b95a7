#pragma once
// Orchestrated runs: a model chosen by profile or by the task's words, an execution context
// asked of that model, then the task handed to OpenClaw with retries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/agents/run_result.h"
#include "lib/app_state.h"
#include "base/error.h"

namespace vesk {

// `name` itself when some model is named exactly so or "name:<tag>" (byte-exact).
bool model_is_listed(std::string_view name, const std::vector<std::string>& models);

// The first model (as listed) whose lower-cased name is the family or starts with it
// followed by ":", "-" or ".".
std::optional<std::string> find_model_by_family(std::string_view family,
                                                const std::vector<std::string>& models);

// Never fails; "llama" at worst.
std::string choose_profile_model(std::string_view profile, std::string_view input,
                                 const std::vector<std::string>& models);

Result<AgentRunResult> run_orchestrated_agent(AppState& state, const std::string& agent,
                                              const std::string& input, const std::string& profile,
                                              std::uint8_t retries, std::uint64_t timeout_ms);

}  // namespace vesk
