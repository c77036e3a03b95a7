/*
 * Runs an OpenClaw agent with help from a local model: the model first writes a short context for
 * the task, which is added to the message for the agent. start_orchestrated_run does the setup,
 * from the run slot and permission check to the model choice and clamped limits.
 * run_orchestrated_agent then loops over attempts, repeating only failed ones, and stores one
 * database row and one audit entry for the final outcome. The slot and the database connection
 * live in the start object, so both stay held until the run returns.
 */
#include "lib/agents/orchestrate.h"

#include "base/text.h"
#include "lib/agents/limits.h"
#include "lib/agents/llm.h"
#include "lib/agents/openclaw.h"
#include "lib/agents/registry.h"
#include "lib/agents/runs.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"

namespace vesk {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (auto word : words)
    if (text.find(word) != std::string_view::npos) return true;
  return false;
}

// Tries the exact name first, then the families in the order given, so an earlier family wins even
// if a later one matches a model nearer the front of the list. The last resort "llama" is returned
// without checking that it is listed.
std::string listed_or_family(std::string_view name,
                             std::initializer_list<std::string_view> families,
                             const std::vector<std::string>& models) {
  if (model_is_listed(name, models)) return std::string(name);
  for (auto family : families)
    if (auto found = find_model_by_family(family, models)) return *found;
  return "llama";
}

}  // namespace

bool model_is_listed(std::string_view name, const std::vector<std::string>& models) {
  for (const auto& model : models) {
    std::string_view m(model);
    // A name also matches with a tag after a colon: "llama" matches "llama:latest" but not
    // "llama-plutus". The size test keeps the index in range.
    if (m == name || (m.starts_with(name) && m.size() > name.size() && m[name.size()] == ':'))
      return true;
  }
  return false;
}

// `family` must be lower case, because only the model name is lowered. The name is returned in its
// listed spelling, which is what the server knows.
std::optional<std::string> find_model_by_family(std::string_view family,
                                                const std::vector<std::string>& models) {
  for (const auto& model : models) {
    std::string lower = lower_unicode(model);
    if (lower == family) return model;
    // The family must end at a separator: "qwen3" matches "qwen3:8b" and "qwen3-coder", but
    // "llama" does not match "llama3:8b".
    for (char sep : {':', '-', '.'}) {
      if (lower.size() > family.size() && std::string_view(lower).starts_with(family) &&
          lower[family.size()] == sep)
        return model;
    }
  }
  return std::nullopt;
}

// A named profile fixes the model family. Any other profile lets the words of the input decide,
// with coding words tested before trading words. "Debug the btc bot" picks qwen3-coder when it is
// listed; otherwise the trading test can still pick llama-plutus.
std::string choose_profile_model(std::string_view profile, std::string_view input,
                                 const std::vector<std::string>& models) {
  if (profile == "llama") return listed_or_family("llama", {"llama"}, models);
  if (profile == "llama-plutus")
    return listed_or_family("llama-plutus", {"llama-plutus", "plutus"}, models);
  if (profile == "qwen3-coder")
    return listed_or_family("qwen3-coder", {"qwen3-coder", "qwen3"}, models);
  // Lowered once for both tests. The words are found as substrings, so "testing" counts as "test".
  std::string lower = lower_unicode(input);
  if (contains_any(lower, {"code", "rust", "typescript", "debug", "function", "compile", "refactor",
                           "test"}) &&
      model_is_listed("qwen3-coder", models))
    return "qwen3-coder";
  if (contains_any(lower, {"trade", "perp", "eth", "btc", "position", "funding", "risk", "pnl",
                           "hyperliquid"}) &&
      model_is_listed("llama-plutus", models))
    return "llama-plutus";
  return "llama";
}

// The slot comes first and the permission check precedes the model request, so a refused run does
// no network work. On an error the locals already taken are released as the function returns.
Result<OrchestratedRunStart> start_orchestrated_run(AppState& state, const std::string& agent,
                                                    const std::string& input,
                                                    const std::string& profile,
                                                    std::uint8_t retries,
                                                    std::uint64_t timeout_ms) {
  auto slot = TRY(acquire_agent_run_guard(state));
  auto db = TRY(open_db(state.db_path));
  TRY(ensure_agent_runtime_permissions(db, agent, kOpenClawRunPermissions));
  auto cut_input = truncate_agent_input(input);
  std::string run_id = new_uuid();
  // When the list cannot be fetched, these two names stand in, so the run goes on and a coding
  // task can still choose qwen3-coder.
  auto models = ollama_models_internal().value_or(std::vector<std::string>{"llama", "qwen3-coder"});
  std::string model = choose_profile_model(profile, cut_input.text, models);
  return OrchestratedRunStart{std::move(slot),
                              std::move(db),
                              std::move(cut_input),
                              std::move(run_id),
                              std::move(model),
                              clamp_agent_retries(retries),
                              agent_time_limit_ms(timeout_ms)};
}

Result<AgentRunResult> run_orchestrated_agent(AppState& state, const std::string& agent,
                                              const std::string& input, const std::string& profile,
                                              std::uint8_t retries, std::uint64_t timeout_ms) {
  auto run = TRY(start_orchestrated_run(state, agent, input, profile, retries, timeout_ms));
  // These names refer into `run`, which must outlive them; moving it away would also hand on the
  // slot.
  auto& db = run.db;
  const auto& cut_input = run.input;
  const std::string& run_id = run.run_id;
  const std::string& model = run.model;
  const std::uint8_t allowed = run.allowed_retries;
  const std::uint64_t limit_ms = run.limit_ms;

  std::string status;
  std::string output;
  bool output_cut = false;
  std::int64_t duration_ms = 0;
  std::int64_t failed_attempts = 0;
  // A wide counter: with 255 retries allowed the loop makes 256 attempts and stops.
  for (int attempt = 0; attempt <= static_cast<int>(allowed); ++attempt) {
    std::string prompt = "Prepare concise execution context for OpenClaw agent '" + agent +
                         "'. Task: " + cut_input.text;
    // The prepass is optional: an error becomes empty text and the agent still gets the task,
    // model and profile. It is generated anew for every attempt.
    std::string prepass = run_ollama_chat_internal(model, prompt).value_or("");
    std::string message = cut_input.text + "\n\n[model:" + model + "]\n[profile:" + profile + "]";
    if (!trim(prepass).empty()) message += "\n[prepass]\n" + prepass;

    // An error here means no strategy could run the tool. It leaves the function at once and is
    // not retried.
    auto execution = TRY(run_openclaw_with_timeout(agent, message, limit_ms));
    status = execution.status;
    output = status == "completed" ? execution.stdout_text : execution.stderr_text;
    output_cut = execution.output_cut;
    // Sums the agent's own execution time over the attempts; the time spent on the prepass is not
    // counted.
    duration_ms += static_cast<std::int64_t>(execution.duration_ms);
    // Both "completed" and "timeout" end the loop. With 2 retries allowed, three failures leave
    // failed_attempts at 3, and a success on the second attempt leaves it at 1.
    if (status != "failed") break;
    ++failed_attempts;
  }

  // Must come before the last cut, so that the added note counts toward the size. If the output
  // was already cut at the limit, the extra note makes it too long, and the last cut keeps the
  // output note alone.
  if (cut_input.cut) output += kInputTruncationNote;
  output = truncate_agent_output_once(std::move(output), output_cut).text;

  std::int64_t ended_at = now_ts();
  // The row holds the last attempt's output, but its start lies back by the summed duration of all
  // attempts.
  TRY(insert_agent_run(db, {run_id, agent, std::nullopt, cut_input.text, output, status,
                            ended_at - duration_ms, ended_at}));
  // `attempt` carries the number of failed attempts, so it is 0 when the first one succeeds.
  nlohmann::json payload = {{"attempt", failed_attempts},
                            {"inputTruncated", cut_input.cut},
                            {"modelUsed", model},
                            {"profile", profile},
                            {"runId", run_id},
                            {"status", status}};
  TRY(append_audit(state, "run_orchestrated_agent", payload));

  // Both texts start empty and the output goes into one of them: stdout_text for a completed run,
  // stderr_text otherwise. It is moved only now because the database row needed it before.
  AgentRunResult result{run_id, status, "", "",
                        AgentRunMetadata{profile, model, allowed, duration_ms, failed_attempts}};
  (status == "completed" ? result.stdout_text : result.stderr_text) = std::move(output);
  return result;
}

}  // namespace vesk
