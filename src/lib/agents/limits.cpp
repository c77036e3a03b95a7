/*
 * Turns environment settings into bounds for agent runs, applies them to time, retries and text,
 * and counts the runs in progress. The settings are read anew on each call, so a changed variable
 * counts from the next use. The run count sits behind a lock in AppState: acquire_agent_run_guard
 * raises it and hands out a guard, whose destructor lowers it again.
 */
#include "lib/agents/limits.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/text.h"
#include "lib/db.h"

namespace vesk {
namespace {

std::optional<std::uint64_t> read_number(const char* name, std::uint64_t max) {
  const char* raw = std::getenv(name);
  if (!raw) return std::nullopt;
  std::string_view value(raw);
  if (!is_valid_utf8(value)) return std::nullopt;
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. With max 255, "256" reaches n = 25 and digit 6: 25 >
    // (255 - 6) / 10 = 24, so it is refused; for "255" the test is 25 > 25 and it passes.
    if (n > (max - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

CutText cut_to(std::string text, std::size_t limit, std::string_view note) {
  if (text.size() <= limit) return {std::move(text), false};
  // text[limit] exists because the text is longer than the limit. On a UTF-8 continuation byte the
  // cut moves back to the character's first byte: with limit 512, a three-byte character starting
  // at 511 is dropped whole. The note comes on top of the limit.
  std::size_t at = limit;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.resize(at);
  text.append(note);
  return {std::move(text), true};
}

}  // namespace

std::uint64_t env_u64(const char* name, std::uint64_t fallback) {
  return read_number(name, std::numeric_limits<std::uint64_t>::max()).value_or(fallback);
}

std::size_t env_usize(const char* name, std::size_t fallback) {
  return read_number(name, std::numeric_limits<std::size_t>::max()).value_or(fallback);
}

std::uint8_t env_u8(const char* name, std::uint8_t fallback) {
  return static_cast<std::uint8_t>(read_number(name, 255).value_or(fallback));
}

std::uint64_t agent_time_limit_ms(std::uint64_t requested_ms) {
  std::uint64_t low = env_u64("VESK_AGENT_TIMEOUT_MIN_MS", 10000);
  // Raised to at least `low`, since std::clamp is undefined when low exceeds high. By default
  // 120000 stays and 600000 becomes 180000.
  std::uint64_t high = std::max(env_u64("VESK_AGENT_TIMEOUT_MAX_MS", 180000), low);
  return std::clamp(requested_ms, low, high);
}

std::uint8_t clamp_agent_retries(std::uint8_t requested) {
  return std::min(requested, env_u8("VESK_AGENT_MAX_RETRIES", 2));
}

std::size_t agent_input_limit() {
  return std::max<std::size_t>(env_usize("VESK_AGENT_MAX_INPUT_BYTES", 24576), 512);
}

std::size_t agent_output_limit() {
  return std::max<std::size_t>(env_usize("VESK_AGENT_MAX_OUTPUT_BYTES", 32768), 1024);
}

CutText truncate_agent_input(std::string text) {
  return cut_to(std::move(text), agent_input_limit(), kInputTruncationNote);
}

CutText truncate_agent_output(std::string text) {
  return cut_to(std::move(text), agent_output_limit(), kOutputTruncationNote);
}

CutText truncate_agent_output_once(std::string text, bool already_cut) {
  if (!already_cut) return truncate_agent_output(std::move(text));
  std::size_t limit = agent_output_limit();
  if (text.size() <= limit + kOutputTruncationNote.size()) return {std::move(text), true};
  std::size_t at = std::min(limit, text.find(kOutputTruncationNote));
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  text.resize(at);
  text.append(kOutputTruncationNote);
  return {std::move(text), true};
}

AgentRunGuard::~AgentRunGuard() {
  // A moved-from guard holds null and must stop here: the temporary in acquire_agent_run_guard
  // dies while the lock is still held, and a slot is given back once.
  if (!state_) return;
  if (auto count = state_->active_agent_runs.lock()) {
    if (**count > 0) --**count;
  }
}

Result<AgentRunGuard> acquire_agent_run_guard(AppState& state) {
  auto count = state.active_agent_runs.lock();
  if (!count) return fail("Agent runtime lock unavailable");
  std::size_t cap = std::max<std::size_t>(env_usize("VESK_AGENT_MAX_CONCURRENT_RUNS", 2), 1);
  // Test and increment share one lock, so two callers cannot both take the last slot.
  if (**count >= cap)
    return fail("AGENT_CONCURRENCY_LIMIT: " + std::to_string(**count) + " active runs (cap " +
                std::to_string(cap) + "). Wait for completion and retry.");
  ++**count;
  return AgentRunGuard(state);
}

}  // namespace vesk
