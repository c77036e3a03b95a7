#pragma once
// The streaming orchestrated run: a completion of the task streamed from the local LLM
// server, each piece pushed to the windows as an event while it is read, with the OpenClaw
// tool as the fallback of an attempt whose stream fails or yields nothing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "lib/agents/run_result.h"
#include "lib/app_state.h"
#include "base/error.h"
#include "lib/event_sink.h"
#include "lib/records.h"

namespace vesk {

inline constexpr std::string_view kAgentStreamEvent = "vesk://agent-stream";

// A stream line is kept up to this size; past it the line's bytes are dropped and it counts
// as not JSON, so a server that never ends a line cannot grow our memory.
inline constexpr std::size_t kStreamLineLimit = std::size_t{16} << 20;

struct AgentStreamEvent {
  std::string stream_id;
  std::string chat_id;
  std::string run_id;
  std::string chunk;
  bool done = false;
  std::optional<std::string> error;
  std::string profile;
  std::string model_used;
};
inline constexpr auto fields_of(const AgentStreamEvent*) {
  return std::tuple{field("streamId", &AgentStreamEvent::stream_id),
                    field("chatId", &AgentStreamEvent::chat_id),
                    field("runId", &AgentStreamEvent::run_id),
                    field("chunk", &AgentStreamEvent::chunk),
                    field("done", &AgentStreamEvent::done),
                    field("error", &AgentStreamEvent::error),
                    field("profile", &AgentStreamEvent::profile),
                    field("modelUsed", &AgentStreamEvent::model_used)};
}

// Splits a body that arrives in pieces of any size into lines (a line feed ends one; a
// carriage return before it is dropped; the text after the last line feed is a line of its
// own at the end). A line longer than the limit is handed on empty and flagged.
class StreamLines {
 public:
  explicit StreamLines(std::size_t line_limit = kStreamLineLimit) : limit_(line_limit) {}
  // Calls on_line(line, too_long) for each line the piece completes; stops early (and
  // returns false) when on_line returns false.
  template <class F>
  bool feed(std::string_view piece, F&& on_line);
  template <class F>
  bool finish(F&& on_line);

 private:
  template <class F>
  bool emit(std::string_view line, F& on_line);
  std::string pending_;
  bool overflow_ = false;
  std::size_t limit_;
};

Result<AgentRunResult> run_orchestrated_agent_stream(
    AppState& state, const EventSink& events, const std::string& stream_id,
    const std::string& chat_id, const std::string& agent, const std::string& input,
    const std::string& profile, std::uint8_t retries, std::uint64_t timeout_ms);

// ---- StreamLines ----

template <class F>
bool StreamLines::emit(std::string_view line, F& on_line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return on_line(line, false);
}

template <class F>
bool StreamLines::feed(std::string_view piece, F&& on_line) {
  while (!piece.empty()) {
    auto end = piece.find('\n');
    std::string_view part = piece.substr(0, end);
    if (end != std::string_view::npos)
      piece.remove_prefix(end + 1);
    else
      piece = {};
    if (!overflow_ && pending_.size() + part.size() > limit_) {
      overflow_ = true;
      pending_.clear();
      pending_.shrink_to_fit();
    }
    if (end == std::string_view::npos) {
      if (!overflow_) pending_.append(part);
      return true;
    }
    bool go_on;
    if (overflow_) {
      go_on = on_line(std::string_view(), true);
      overflow_ = false;
    } else if (pending_.empty()) {
      // The usual case: the whole line lies in this piece, and is not copied.
      go_on = emit(part, on_line);
    } else {
      pending_.append(part);
      go_on = emit(pending_, on_line);
      pending_.clear();
    }
    if (!go_on) return false;
  }
  return true;
}

template <class F>
bool StreamLines::finish(F&& on_line) {
  bool go_on = true;
  if (overflow_)
    go_on = on_line(std::string_view(), true);
  else if (!pending_.empty())
    go_on = emit(pending_, on_line);
  pending_.clear();
  overflow_ = false;
  return go_on;
}

}  // namespace vesk
