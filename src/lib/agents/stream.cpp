#include "lib/agents/stream.h"

#include <chrono>

#include "base/json.h"
#include "base/strict_json.h"
#include "base/text.h"
#include "lib/agents/limits.h"
#include "lib/agents/llm.h"
#include "lib/agents/openclaw.h"
#include "lib/agents/orchestrate.h"
#include "lib/agents/runs.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "platform/http.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// The size of each read of the reply.
constexpr long kReadBuffer = 8192;

bool blank(std::string_view text) {
  return trim(text).empty();
}

std::int64_t elapsed_ms(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Pushes one event to the windows; a failed emission is dropped, never the run's.
void emit_event(const EventSink& events, const AgentStreamEvent& event) {
  try {
    events(kAgentStreamEvent, encode(event).dump());
  } catch (...) {
  }
}

struct StreamPhase {
  bool ok = false;  // ended normally: end of body or a `done` line
  std::string text;
  bool cut = false;
};

// One streamed completion: each non-empty piece is handed to `emit_chunk` as its line is
// read, until the text passes the output limit; after that the reply is read to its end
// and its pieces ignored.
template <class Emit>
StreamPhase stream_completion(const std::string& model, const std::string& prompt,
                              std::uint64_t limit_ms, Emit& emit_chunk) {
  HttpRequest request;
  request.method = "POST";
  request.url = ollama_url("/api/generate");
  request.headers = {{"Content-Type", "application/json"}};
  Json body = Json::object();
  body["model"] = model;
  body["prompt"] = prompt;
  body["stream"] = true;
  request.body = body.dump();
  // Limits past about thirty years are held there, so the deadline arithmetic cannot overflow.
  request.timeout = std::chrono::milliseconds(
      static_cast<std::int64_t>(std::min<std::uint64_t>(limit_ms, 1'000'000'000'000ull)));
  request.read_buffer_bytes = kReadBuffer;

  StreamPhase phase;
  bool done = false;
  bool bad_line = false;
  bool bad_status = false;
  auto on_line = [&](std::string_view line, bool too_long) {
    if (too_long) return true;  // its bytes are gone: it counts as not JSON
    if (!is_valid_utf8(line)) {
      bad_line = true;
      return false;
    }
    if (blank(line)) return true;
    auto parsed = parse_strict_json(line);
    if (!parsed || !parsed->is_object()) return true;
    const Json& doc = *parsed;
    if (auto it = doc.find("response");
        it != doc.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
      if (!phase.cut) {
        const auto& piece = it->get_ref<const std::string&>();
        phase.text += piece;
        if (phase.text.size() > agent_output_limit()) {
          phase.text = truncate_agent_output(std::move(phase.text)).text;
          phase.cut = true;
        } else {
          emit_chunk(piece);
        }
      }
    }
    if (auto it = doc.find("done"); it != doc.end() && it->is_boolean() && it->get<bool>()) {
      done = true;
      return false;
    }
    return true;
  };

  StreamLines lines;
  auto status = http_stream(request, [&](long code, std::string_view piece) {
    if (code < 200 || code > 299) {
      bad_status = true;
      return false;
    }
    return lines.feed(piece, on_line);
  });
  // The end of the body ends the stream too, also without a `done` line; its last line
  // may lack a line end.
  if (status && !done && !bad_status && !bad_line) lines.finish(on_line);
  if (!status || bad_status || bad_line || *status < 200 || *status > 299) return phase;
  phase.ok = true;
  if (phase.cut) emit_chunk(kOutputTruncationNote);
  return phase;
}

}  // namespace

Result<AgentRunResult> run_orchestrated_agent_stream(
    AppState& state, const EventSink& events, const std::string& stream_id,
    const std::string& chat_id, const std::string& agent, const std::string& input,
    const std::string& profile, std::uint8_t retries, std::uint64_t timeout_ms) {
  auto run = TRY(start_orchestrated_run(state, agent, input, profile, retries, timeout_ms));
  const std::string& run_id = run.run_id;
  const std::string& model = run.model;
  const std::string& cut_input = run.input.text;

  std::string status;
  std::string output;
  bool output_cut = false;
  std::int64_t duration_ms = 0;
  std::int64_t failed_attempts = 0;
  // A wide counter: with 255 retries allowed the loop makes 256 attempts and stops.
  for (int attempt = 0; attempt <= static_cast<int>(run.allowed_retries); ++attempt) {
    auto started = Clock::now();
    // Every chunk event of the attempt has the same keys around its chunk: they are written
    // once, and each chunk only fills its place.
    std::string frame = encode(AgentStreamEvent{stream_id, chat_id, run_id, "", false, std::nullopt,
                                                profile, model})
                            .dump();
    const std::string chunk_key = "\"chunk\":\"\"";
    std::size_t at = frame.find(chunk_key) + chunk_key.size() - 2;
    std::string head = frame.substr(0, at), tail = frame.substr(at + 2);
    auto emit_stream_chunk = [&events, head, tail](std::string_view text) {
      try {
        events(kAgentStreamEvent, head + Json(std::string(text)).dump() + tail);
      } catch (...) {
      }
    };

    auto phase = stream_completion(model, cut_input, run.limit_ms, emit_stream_chunk);
    duration_ms += elapsed_ms(started);
    if (phase.ok && !blank(phase.text)) {
      status = "completed";
      output = std::move(phase.text);
      output_cut = phase.cut;
      break;
    }

    // The stream failed or gave nothing: the attempt falls back to the tool, with the task
    // alone. What the stream already emitted stays emitted.
    auto execution = TRY(run_openclaw_with_timeout(agent, cut_input, run.limit_ms));
    duration_ms += static_cast<std::int64_t>(execution.duration_ms);
    status = execution.status;
    output_cut = execution.output_cut;
    if (status == "completed" && !blank(execution.stdout_text)) {
      emit_stream_chunk(execution.stdout_text);
      output = std::move(execution.stdout_text);
      break;
    }
    output =
        status == "completed" ? std::move(execution.stdout_text) : std::move(execution.stderr_text);
    if (status == "timeout") break;
    ++failed_attempts;
  }

  if (run.input.cut) output += kInputTruncationNote;
  output = truncate_agent_output_once(std::move(output), output_cut).text;

  std::int64_t ended_at = now_ts();
  TRY(insert_agent_run(run.db, {run_id, agent, chat_id, cut_input, output, status,
                                ended_at - duration_ms, ended_at}));
  nlohmann::json payload = {
      {"attempt", failed_attempts}, {"chatId", chat_id},    {"inputTruncated", run.input.cut},
      {"modelUsed", model},         {"profile", profile},   {"runId", run_id},
      {"status", status},           {"streamId", stream_id}};
  TRY(append_audit(state, "run_orchestrated_agent_stream", payload));

  bool completed = status == "completed";
  emit_event(events, AgentStreamEvent{stream_id, chat_id, run_id, "", true,
                                      completed ? std::nullopt : std::optional<std::string>(output),
                                      profile, model});
  AgentRunResult result{
      run_id, status, "", "",
      AgentRunMetadata{profile, model, run.allowed_retries, duration_ms, failed_attempts}};
  (completed ? result.stdout_text : result.stderr_text) = std::move(output);
  return result;
}

}  // namespace vesk
