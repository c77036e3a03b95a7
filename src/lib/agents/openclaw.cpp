/*
 * Launches the OpenClaw tool as a child process and turns what it prints into a run result. Each
 * possible program is paired with two command forms, and these strategies are tried in order until
 * one accepts the request. A waited-for run goes through run_openclaw_with_timeout, which reads
 * and cuts the output; a background run is only started and recorded by its pid. run_openclaw
 * takes a run slot and checks permissions before either path, then stores the run in the database.
 * The health probe shares the candidate list but sends no message.
 */
#include "lib/agents/openclaw.h"

#include <chrono>
#include <cstdlib>

#include "base/json.h"
#include "base/text.h"
#include "lib/agents/limits.h"
#include "lib/agents/llm.h"
#include "lib/agents/registry.h"
#include "lib/agents/runs.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"

namespace vesk {
namespace {

using Clock = std::chrono::steady_clock;

// What the tool gets as OLLAMA_API_KEY when the user set none: the local server asks for
// no key, but the tool refuses to start without one.
constexpr const char* kOllamaKeyPlaceholder = "kiwi-plumtar";

// How long the --version probe may take before the candidate counts as failed.
constexpr std::chrono::milliseconds kVersionProbeLimit{10000};

// A variable set to an empty string still counts as set; one that is not valid UTF-8 counts as
// unset.
std::optional<std::string> env_text(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw || !is_valid_utf8(raw)) return std::nullopt;
  return std::string(raw);
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += sep;
    out += parts[i];
  }
  return out;
}

// Measured on the steady clock, so a change of the system time cannot make the difference negative
// before the cast to unsigned.
std::uint64_t elapsed_ms(Clock::time_point since) {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// The texts of the agent-local JSON reply's `payloads`, or the output as it stands.
std::string agent_answer(const std::string& out, OpenClawMode mode) {
  if (mode != OpenClawMode::AgentLocal) return out;
  // Parse errors come back as a discarded value instead of an exception, because plain text from
  // the tool is an accepted answer too.
  Json doc = Json::parse(out, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return out;
  auto payloads = doc.find("payloads");
  if (payloads == doc.end() || !payloads->is_array()) return out;
  std::vector<std::string> texts;
  for (const auto& item : *payloads) {
    if (!item.is_object()) continue;
    auto text = item.find("text");
    if (text == item.end() || !text->is_string()) continue;
    auto trimmed = trim(text->get_ref<const std::string&>());
    if (!trimmed.empty()) texts.emplace_back(trimmed);
  }
  // Without a usable text the raw output is returned, so the caller sees what the tool printed.
  // Two payload texts "a" and "b" become "a", a blank line, then "b".
  if (texts.empty()) return out;
  return join(texts, "\n\n");
}

// Tells a tool that does not know the command form from one that ran and failed: the former prints
// usage help. The search ignores case and looks anywhere in the text. A match makes
// run_openclaw_with_timeout move on to the next strategy instead of reporting a failed run.
bool rejects_command_form(const std::string& combined) {
  std::string lower = lower_unicode(combined);
  for (const char* phrase : {"unknown command", "did you mean", "usage: openclaw", "commands:"})
    if (lower.find(phrase) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string_view mode_name(OpenClawMode mode) {
  return mode == OpenClawMode::AgentLocal ? "agent-local" : "run";
}

std::string OpenClawStrategy::label() const {
  return std::string(mode_name(mode)) + " via " + candidate.label;
}

std::vector<OpenClawCandidate> openclaw_candidates() {
  std::vector<OpenClawCandidate> list;
  // The user's own choice comes first and is not looked up in the search path; a wrong value shows
  // up later as a spawn error.
  if (auto bin = env_text("OPENCLAW_BIN")) {
    std::string trimmed(trim(*bin));
    if (!trimmed.empty()) list.push_back({trimmed, {}, "OPENCLAW_BIN=" + trimmed});
  }
  if (find_in_path("openclaw")) list.push_back({"openclaw", {}, "openclaw"});
  // --no: use an installed copy only; never download and run the package unasked. npm reads
  // every option before "--" as its own (so `npx --no openclaw --version` would print npm's
  // version): the "--" hands the rest of the line to the tool untouched.
  if (find_in_path("npx")) list.push_back({"npx", {"--no", "--", "openclaw"}, "npx openclaw"});
  return list;
}

// The order is the order of attempts: both forms of one program are tried before the next program.
// Three candidates give six strategies.
std::vector<OpenClawStrategy> openclaw_strategies() {
  std::vector<OpenClawStrategy> list;
  for (const auto& candidate : openclaw_candidates()) {
    list.push_back({candidate, OpenClawMode::AgentLocal});
    list.push_back({candidate, OpenClawMode::Run});
  }
  return list;
}

std::optional<std::string> openclaw_profile() {
  std::string profile = env_text("VESK_OPENCLAW_PROFILE").value_or("vesk");
  std::string trimmed(trim(profile));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Builds the argument list and environment only; the caller sets the process timeout and starts
// it. Arguments stay separate elements, so the message needs no quoting here.
ProcessOptions build_openclaw_command(const OpenClawCandidate& candidate, OpenClawMode mode,
                                      std::string_view agent, std::string_view message,
                                      std::uint64_t timeout_ms) {
  ProcessOptions options;
  // The answer is cut to the output limit; what is read is held to that limit with room for
  // the JSON form's escapes and wrapping, so a tool that prints without end costs no memory.
  options.output_cap = agent_output_limit() * 6 + (64 << 10);
  auto& argv = options.argv;
  argv.push_back(candidate.program);
  argv.insert(argv.end(), candidate.leading_args.begin(), candidate.leading_args.end());
  // Placed before the subcommand, directly after the program and its leading arguments.
  if (auto profile = openclaw_profile()) {
    argv.push_back("--profile");
    argv.push_back(*profile);
  }
  if (mode == OpenClawMode::AgentLocal) {
    // The tool takes whole seconds, so a started second is rounded up, with 5 as the minimum:
    // 10500 ms gives 10 + 1 = 11, and 3000 ms gives 5. Using the remainder instead of adding 999
    // first avoids overflow for huge limits.
    std::uint64_t seconds =
        std::max<std::uint64_t>(timeout_ms / 1000 + (timeout_ms % 1000 != 0), 5);
    argv.insert(argv.end(), {"agent", "--agent", std::string(agent), "--local", "--message",
                             std::string(message), "--session-id", "vesk-" + new_uuid(),
                             "--timeout", std::to_string(seconds), "--json", "--thinking", "off"});
  } else {
    argv.insert(argv.end(), {"run", std::string(agent), "--input", std::string(message)});
  }
  // An empty key set by the user is left alone, since env_text reports it as present.
  if (!env_text("OLLAMA_API_KEY"))
    options.env_set.emplace_back("OLLAMA_API_KEY", kOllamaKeyPlaceholder);
  return options;
}

// Runs one strategy after another and stops at the first that gives a verdict: success, timeout or
// a real failure. Only a failed start or a rejected command form leads to the next one, with its
// reason kept for the final error. Each strategy gets the full time limit, not a share of it.
Result<OpenClawExecution> run_openclaw_with_timeout(std::string_view agent,
                                                    std::string_view message,
                                                    std::uint64_t requested_ms) {
  // Callers may pass a limit that is already clamped; with unchanged settings a second clamp gives
  // the same value.
  std::uint64_t limit_ms = agent_time_limit_ms(requested_ms);
  std::vector<std::string> failures;
  for (const auto& strategy : openclaw_strategies()) {
    std::string label = strategy.label();
    // Restarted for each strategy, so the reported duration leaves out earlier rejected attempts.
    auto started = Clock::now();
    ProcessOptions options =
        build_openclaw_command(strategy.candidate, strategy.mode, agent, message, limit_ms);
    // Limits past about thirty years are held there, so the deadline arithmetic cannot
    // overflow.
    options.timeout = std::chrono::milliseconds(
        static_cast<std::int64_t>(std::min<std::uint64_t>(limit_ms, 1'000'000'000'000ull)));
    auto ran = run_process(options);
    if (!ran) {
      failures.push_back(label + " spawn error: " + err_to_string(ran.error()));
      continue;
    }
    // A timeout ends the search: another strategy would send the same message again and wait for
    // another full limit.
    if (ran->timed_out) {
      return OpenClawExecution{"timeout", "", "OpenClaw execution timed out [" + label + "]",
                               elapsed_ms(started), false};
    }
    // The JSON is unpacked before the cut, because a cut JSON text would no longer parse and its
    // payloads would be lost.
    auto answer = truncate_agent_output(agent_answer(utf8_lossy(ran->out), strategy.mode));
    auto err = truncate_agent_output(utf8_lossy(ran->err));
    if (ran->success()) {
      return OpenClawExecution{"completed", std::move(answer.text), "", elapsed_ms(started),
                               answer.cut};
    }
    std::string combined(trim(answer.text + "\n" + err.text));
    // Either stream may have been cut, so the joined text ends with the note even when the cut one
    // came first.
    if (answer.cut || err.cut) combined += kOutputTruncationNote;
    if (rejects_command_form(combined)) {
      failures.push_back(label + " rejected: " + combined);
      continue;
    }
    std::string explanation =
        combined.empty() ? "OpenClaw exited with non-zero code and no output." : combined;
    return OpenClawExecution{"failed", "", explanation + " [" + label + "]", elapsed_ms(started),
                             answer.cut || err.cut};
  }
  return fail("Unable to execute OpenClaw with available launch strategies. " +
              join(failures, " | "));
}

Result<AgentRunResult> run_openclaw(AppState& state, const std::string& agent,
                                    const std::string& input, bool background) {
  // Taken before the other steps, so a call over the cap returns without opening the database or
  // starting a process.
  auto slot = TRY(acquire_agent_run_guard(state));
  // The connection is closed before the slot is given back: declared after it.
  auto db = TRY(open_db(state.db_path));
  TRY(ensure_agent_runtime_permissions(db, agent, kOpenClawRunPermissions));
  std::string run_id = new_uuid();
  auto cut_input = truncate_agent_input(input);
  // With the default settings a background run's 600000 comes down to 180000, while 120000 stays
  // as it is.
  std::uint64_t limit_ms = agent_time_limit_ms(background ? 600000 : 120000);

  // The first strategy that starts is taken. Nothing here waits for the process or reads its
  // output, so only a failed start moves the loop on.
  if (background) {
    std::vector<std::string> failures;
    for (const auto& strategy : openclaw_strategies()) {
      std::string label = strategy.label();
      // No process timeout is set on these options; the limit travels only in the --timeout
      // argument of the agent-local form.
      ProcessOptions options = build_openclaw_command(strategy.candidate, strategy.mode, agent,
                                                      cut_input.text, limit_ms);
      // The run is ours: it ends when the application does, however that ends.
      options.ends_with_parent = true;
      auto pid = start_process(options);
      if (!pid) {
        failures.push_back(label + " spawn error: " + err_to_string(pid.error()));
        continue;
      }
      // The row keeps the pid and strategy in place of output and has no end time, since the
      // process is still running at this point.
      TRY(insert_agent_run(db, {run_id,
                                agent,
                                std::nullopt,
                                cut_input.text,
                                "pid:" + std::to_string(*pid) + " [" + label + "]",
                                "started",
                                now_ts(),
                                {}}));
      std::string note = cut_input.cut ? " [input truncated]" : "";
      return AgentRunResult{run_id, "started", "Background task started (" + label + ")" + note, "",
                            std::nullopt};
    }
    return fail("Unable to start OpenClaw background run. " + join(failures, " | "));
  }

  auto run = TRY(run_openclaw_with_timeout(agent, cut_input.text, limit_ms));
  // Added after the run, and only to a text that is not empty, so an empty stream stays empty.
  if (cut_input.cut) {
    if (!run.stdout_text.empty()) run.stdout_text += kInputTruncationNote;
    if (!run.stderr_text.empty()) run.stderr_text += kInputTruncationNote;
  }
  const std::string& output = run.status == "completed" ? run.stdout_text : run.stderr_text;
  // The start is worked out backwards from the measured duration. The subtraction relies on now_ts
  // counting in milliseconds.
  std::int64_t started_at = now_ts() - static_cast<std::int64_t>(run.duration_ms);
  std::int64_t ended_at = now_ts();
  TRY(insert_agent_run(
      db, {run_id, agent, std::nullopt, cut_input.text, output, run.status, started_at, ended_at}));
  return AgentRunResult{run_id, run.status, run.stdout_text, run.stderr_text, std::nullopt};
}

// Probes the candidates in order until one answers --version with success, then asks the Ollama
// server for its models. Notes on failed candidates reach the hint only when none succeeds.
AgentHealthReport agent_health() {
  AgentHealthReport report;
  auto candidates = openclaw_candidates();
  if (candidates.empty()) {
    report.openclaw.hint =
        "OpenClaw not found. Install it or set OPENCLAW_BIN, or keep npx available.";
  } else {
    std::vector<std::string> notes;
    for (const auto& candidate : candidates) {
      ProcessOptions probe;
      probe.argv.push_back(candidate.program);
      // The leading arguments are needed here too: for npx the version must be asked of the tool
      // behind it.
      probe.argv.insert(probe.argv.end(), candidate.leading_args.begin(),
                        candidate.leading_args.end());
      probe.argv.push_back("--version");
      probe.stdin_text = "";  // standard input closed at once
      // A tool that hangs on --version must not hold the window.
      probe.timeout = kVersionProbeLimit;
      auto ran = run_process(probe);
      if (!ran) {
        notes.push_back(candidate.label + " spawn error: " + err_to_string(ran.error()));
        continue;
      }
      if (ran->timed_out) {
        notes.push_back(candidate.label + " timed out after " +
                        std::to_string(kVersionProbeLimit.count()) + " ms");
        continue;
      }
      if (!ran->success()) {
        notes.push_back(candidate.label + " exited " +
                        std::to_string(ran->exited ? ran->exit_code : -1));
        continue;
      }
      std::string out(trim(utf8_lossy(ran->out)));
      std::string err(trim(utf8_lossy(ran->err)));
      report.openclaw.available = true;
      // The version is taken from standard error when standard output is blank.
      report.openclaw.version = (out.empty() ? err : out) + " (" + candidate.label + ")";
      break;
    }
    if (!report.openclaw.available)
      report.openclaw.hint =
          "OpenClaw probe failed for all launch strategies: " + join(notes, " | ");
  }

  auto models = ollama_models_internal();
  report.ollama.base_url = ollama_base_url();
  // A failed request leaves the list empty, which the next line turns into unavailable.
  if (models) report.ollama.models = std::move(*models);
  report.ollama.available = !report.ollama.models.empty();
  if (!report.ollama.available)
    report.ollama.hint = "Ollama unavailable or no models found. Start Ollama and pull models.";
  return report;
}

}  // namespace vesk
