#pragma once
// The OpenClaw agent tool run as a child process: the ways to start it, its command lines,
// the waited-for and background runs, and the health probe of the agent runtimes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/agents/run_result.h"
#include "lib/app_state.h"
#include "base/error.h"
#include "lib/records.h"
#include "platform/process.h"

namespace vesk {

struct OpenClawCandidate {
  std::string program;
  std::vector<std::string> leading_args;
  std::string label;
};

enum class OpenClawMode { AgentLocal, Run };

std::string_view mode_name(OpenClawMode mode);

struct OpenClawStrategy {
  OpenClawCandidate candidate;
  OpenClawMode mode;
  std::string label() const;  // "<mode> via <candidate label>"
};

// OPENCLAW_BIN, then `openclaw` and `npx` when the search path has them; built anew on
// every call.
std::vector<OpenClawCandidate> openclaw_candidates();

// Each candidate's agent-local form, then its run form.
std::vector<OpenClawStrategy> openclaw_strategies();

// The profile passed with --profile: VESK_OPENCLAW_PROFILE trimmed (blank: none), else "vesk".
std::optional<std::string> openclaw_profile();

ProcessOptions build_openclaw_command(const OpenClawCandidate& candidate, OpenClawMode mode,
                                      std::string_view agent, std::string_view message,
                                      std::uint64_t timeout_ms);

struct OpenClawExecution {
  std::string status;  // "completed", "failed" or "timeout"
  std::string stdout_text;
  std::string stderr_text;
  std::uint64_t duration_ms = 0;
  // The reported text already went through the output cut and carries its note.
  bool output_cut = false;
};

// Tries the strategies in order under the agent time limit of `requested_ms`. Fails only
// when no strategy could run the tool (all failed to start or rejected the command form).
Result<OpenClawExecution> run_openclaw_with_timeout(std::string_view agent,
                                                    std::string_view message,
                                                    std::uint64_t requested_ms);

Result<AgentRunResult> run_openclaw(AppState& state, const std::string& agent,
                                    const std::string& input, bool background);

struct AgentBinaryStatus {
  bool available = false;
  std::optional<std::string> version;
  std::optional<std::string> hint;
};
inline constexpr auto fields_of(const AgentBinaryStatus*) {
  return std::tuple{field("available", &AgentBinaryStatus::available),
                    field("version", &AgentBinaryStatus::version),
                    field("hint", &AgentBinaryStatus::hint)};
}

struct AgentOllamaStatus {
  bool available = false;
  std::string base_url;
  std::vector<std::string> models;
  std::optional<std::string> hint;
};
inline constexpr auto fields_of(const AgentOllamaStatus*) {
  return std::tuple{field("available", &AgentOllamaStatus::available),
                    field("baseUrl", &AgentOllamaStatus::base_url),
                    field("models", &AgentOllamaStatus::models),
                    field("hint", &AgentOllamaStatus::hint)};
}

struct AgentHealthReport {
  AgentBinaryStatus openclaw;
  AgentOllamaStatus ollama;
};
inline constexpr auto fields_of(const AgentHealthReport*) {
  return std::tuple{field("openclaw", &AgentHealthReport::openclaw),
                    field("ollama", &AgentHealthReport::ollama)};
}

// Never fails: every problem becomes `available` false with a hint.
AgentHealthReport agent_health();

}  // namespace vesk
