#pragma once
// The safety limits every agent run goes through: numeric limits read from the
// environment at each use, the time-limit clamp, the retry cap, the byte cuts of input and
// output, and the run slots.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "lib/app_state.h"
#include "lib/db.h"
#include "lib/records.h"

namespace vesk {

inline constexpr std::string_view kInputTruncationNote =
    "\n\n[input truncated by runtime safety limit]";
inline constexpr std::string_view kOutputTruncationNote =
    "\n\n[output truncated by runtime safety limit]";

// An optional "+" and one or more ASCII digits, nothing else, within the type's range;
// anything else (unset, not UTF-8, blanks, signs, separators, too large) gives `fallback`.
std::uint64_t env_u64(const char* name, std::uint64_t fallback);
std::size_t env_usize(const char* name, std::size_t fallback);
std::uint8_t env_u8(const char* name, std::uint8_t fallback);

// The time limit a run uses for the limit it asks for: within
// [VESK_AGENT_TIMEOUT_MIN_MS, max(VESK_AGENT_TIMEOUT_MAX_MS, min)].
std::uint64_t agent_time_limit_ms(std::uint64_t requested_ms);

// The retries an orchestrated run may make: at most VESK_AGENT_MAX_RETRIES.
std::uint8_t clamp_agent_retries(std::uint8_t requested);

struct CutText {
  std::string text;
  bool cut = false;
};

std::size_t agent_input_limit();
std::size_t agent_output_limit();

// The text cut on a character boundary to the byte limit with the note appended, or the
// text itself when it fits.
CutText truncate_agent_input(std::string text);
CutText truncate_agent_output(std::string text);

// The last cut of a run's output, which never cuts twice: text that an earlier cut already
// ended with its note (`already_cut`) keeps that note whole when it fits the limit and the
// note; longer text (a launcher that joined two cut texts, a note added after the cut) is
// cut to the limit once more, before the earlier note where that lies within it, and ends
// with one note.
CutText truncate_agent_output_once(std::string text, bool already_cut);

// One held run slot of AppState::active_agent_runs, given back when it ends.
class AgentRunGuard {
 public:
  explicit AgentRunGuard(AppState& state) : state_(&state) {}
  AgentRunGuard(AgentRunGuard&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }
  AgentRunGuard(const AgentRunGuard&) = delete;
  AgentRunGuard& operator=(const AgentRunGuard&) = delete;
  AgentRunGuard& operator=(AgentRunGuard&&) = delete;
  ~AgentRunGuard();

 private:
  AppState* state_;
};

Result<AgentRunGuard> acquire_agent_run_guard(AppState& state);

}  // namespace vesk
