#pragma once
// Runs of the Devin service, a remote coding agent reached with a bearer key from the
// environment, recorded like every agent run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lib/agents/run_result.h"
#include "lib/app_state.h"
#include "base/error.h"
#include "base/json.h"

namespace vesk {

// The base without its trailing "/", one "/", the path without its leading "/".
std::string join_service_url(std::string_view base, std::string_view path);

// The time limit of a Devin run: at least 10 s, then the agent time-limit clamp.
std::uint64_t devin_time_limit_ms(std::uint64_t requested_ms);

// The reply text of a Devin answer, trimmed; none when the answer holds no usable text.
std::optional<std::string> extract_devin_output(const Json& reply);

Result<AgentRunResult> run_devin_agent(AppState& state, const std::string& agent,
                                       const std::string& input, std::uint64_t timeout_ms);

}  // namespace vesk
