#pragma once
// Orchestrated runs: a model chosen by profile or by the task's words, an execution context
// asked of that model, then the task handed to OpenClaw with retries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/agents/limits.h"
#include "lib/agents/run_result.h"
#include "lib/app_state.h"
#include "base/error.h"
#include "lib/db.h"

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

// What an orchestrated run (and its streaming form) holds once it has passed its opening
// steps: the run slot, its own connection, the cut input, the run id, the chosen model, the
// allowed retries and the time limit.
struct OrchestratedRunStart {
  // The slot comes first, so the connection is closed before the slot is given back.
  AgentRunGuard slot;
  Db db;
  CutText input;
  std::string run_id;
  std::string model;
  std::uint8_t allowed_retries = 0;
  std::uint64_t limit_ms = 0;
};

// The run slot, the database, the permission gate (an OpenClaw run's permissions), the
// input cut, the run id, the model list (two fallback names when it cannot be had), the
// model choice and the two clamps, in that order; the first failure ends it.
Result<OrchestratedRunStart> start_orchestrated_run(AppState& state, const std::string& agent,
                                                    const std::string& input,
                                                    const std::string& profile,
                                                    std::uint8_t retries, std::uint64_t timeout_ms);

Result<AgentRunResult> run_orchestrated_agent(AppState& state, const std::string& agent,
                                              const std::string& input, const std::string& profile,
                                              std::uint8_t retries, std::uint64_t timeout_ms);

}  // namespace vesk
