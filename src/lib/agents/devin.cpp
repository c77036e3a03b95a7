#include "lib/agents/devin.h"

#include <algorithm>
#include <chrono>

#include "base/text.h"
#include "lib/agents/limits.h"
#include "lib/agents/registry.h"
#include "lib/agents/remote_service.h"
#include "lib/agents/runs.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "platform/http.h"

namespace vesk {
namespace {

constexpr const char* kDefaultBase = "https://api.devin.ai/v1";
constexpr const char* kDefaultPath = "/agents/run";
constexpr std::uint64_t kMinimumLimitMs = 10000;
constexpr const char* kMissingKey =
    "DEVIN_API_KEY is missing. Set it in your environment to enable Devin.";
constexpr const char* kEmptyOutput = "Devin response received but output field was empty.";

// A Devin run reaches the network but never the file system.
constexpr AgentPermissionSet kDevinPermissions{true, true, false, true};

// Every row of a Devin run is stored under the one agent id, whatever alias was typed.
constexpr const char* kDevinAgentId = "devin";

std::optional<std::string> usable(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  auto trimmed = trim(value.get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// The first of `keys` that `object` holds at all, whatever its value.
const Json* first_present(const Json& object, std::initializer_list<const char*> keys) {
  if (!object.is_object()) return nullptr;
  for (const char* key : keys)
    if (auto it = object.find(key); it != object.end()) return &*it;
  return nullptr;
}

std::int64_t epoch_ms(std::chrono::system_clock::time_point at) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return std::max<std::int64_t>(ms, 0);
}

Result<void> insert_failed(Db& db, const std::string& run_id, const std::string& input,
                           const std::string& output, std::int64_t started_at,
                           std::int64_t ended_at) {
  return insert_agent_run(db, {run_id, std::string(kDevinAgentId), std::nullopt, input, output,
                               "failed", started_at, ended_at});
}

AgentRunResult failed_result(const std::string& run_id, std::string message) {
  return AgentRunResult{run_id, "failed", "", std::move(message), std::nullopt};
}

}  // namespace

std::string join_service_url(std::string_view base, std::string_view path) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(base) + "/" + std::string(path);
}

std::uint64_t devin_time_limit_ms(std::uint64_t requested_ms) {
  // The raise comes first, so a low minimum never shortens a run below 10 s unless the
  // maximum is below it as well.
  return agent_time_limit_ms(std::max(requested_ms, kMinimumLimitMs));
}

std::optional<std::string> extract_devin_output(const Json& reply) {
  if (const Json* top = first_present(reply, {"output", "text", "result", "response"}))
    if (auto text = usable(*top)) return text;
  if (const Json* data = first_present(reply, {"data"}))
    if (const Json* inner = first_present(*data, {"output", "text", "result"}))
      if (auto text = usable(*inner)) return text;
  if (const Json* message = first_present(reply, {"message"})) {
    if (auto text = usable(*message)) return text;
    if (const Json* content = first_present(*message, {"content"}))
      if (auto text = usable(*content)) return text;
  }
  return std::nullopt;
}

Result<AgentRunResult> run_devin_agent(AppState& state, const std::string& agent,
                                       const std::string& input, std::uint64_t timeout_ms) {
  auto slot = TRY(acquire_agent_run_guard(state));
  // Declared after the slot, so the connection is closed before the slot is given back.
  auto db = TRY(open_db(state.db_path));
  TRY(ensure_agent_runtime_permissions(db, agent, kDevinPermissions));

  auto cut_input = truncate_agent_input(input);
  std::string run_id = new_uuid();
  std::int64_t started_at = now_ts();

  std::string key = service_env("DEVIN_API_KEY").value_or("");
  if (trim(key).empty()) {
    TRY(insert_failed(db, run_id, cut_input.text, kMissingKey, started_at, now_ts()));
    return failed_result(run_id, kMissingKey);
  }

  HttpRequest request;
  request.method = "POST";
  request.url = join_service_url(service_env("DEVIN_API_BASE_URL").value_or(kDefaultBase),
                                 service_env("DEVIN_API_PATH").value_or(kDefaultPath));
  // The key goes out exactly as set: only the test for a missing key trims it.
  request.headers = {{"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}};
  Json body = Json::object();
  body["agent"] = agent;
  body["input"] = cut_input.text;
  request.body = body.dump();
  // Limits past about thirty years are held there, so the deadline arithmetic cannot overflow.
  std::chrono::milliseconds limit(static_cast<std::int64_t>(
      std::min<std::uint64_t>(devin_time_limit_ms(timeout_ms), 1'000'000'000'000ull)));
  request.head_timeout = limit;
  request.body_timeout = limit;
  request.max_body_bytes = kServiceReplyLimit;

  auto response = TRY(http_fetch(request));
  if (response.body_too_large) return std::unexpected(*response.body_error);
  std::int64_t ended_at = response.began_at ? epoch_ms(*response.began_at) : now_ts();

  if (!is_success_status(response.status)) {
    std::string detail =
        response.body_error ? std::string("Devin API call failed") : utf8_lossy(response.body);
    // The body is the service's to choose: it is kept to the output bound, as every output is.
    std::string message = truncate_agent_output("Devin API error: " + detail).text;
    TRY(insert_failed(db, run_id, cut_input.text, message, started_at, ended_at));
    return failed_result(run_id, std::move(message));
  }

  Json reply = TRY(read_json_reply(response));
  std::string text = extract_devin_output(reply).value_or(kEmptyOutput);
  if (cut_input.cut) text += kInputTruncationNote;
  text = truncate_agent_output(std::move(text)).text;

  TRY(insert_agent_run(db, {run_id, std::string(kDevinAgentId), std::nullopt, cut_input.text, text,
                            "completed", started_at, ended_at}));
  TRY(append_audit(state, "run_devin_agent", {{"agent", agent}, {"runId", run_id}}));
  return AgentRunResult{run_id, "completed", std::move(text), "", std::nullopt};
}

}  // namespace vesk
