/*
 * Defines the record an agent run answers with; the fields_of overloads pair its members with
 * their outward key names, using the pointer argument only to select the type.
 */
#pragma once
// The result every agent run command answers with.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "lib/records.h"

namespace vesk {

struct AgentRunMetadata {
  std::string profile;
  std::string model_used;
  // A streamed run stores the retries allowed here and its failed attempts in attempt: with 2
  // allowed and success at once, they are 2 and 0.
  std::int64_t retry_count = 0;
  std::int64_t duration_ms = 0;
  std::int64_t attempt = 0;
};
inline constexpr auto fields_of(const AgentRunMetadata*) {
  return std::tuple{field("profile", &AgentRunMetadata::profile),
                    field("modelUsed", &AgentRunMetadata::model_used),
                    field("retryCount", &AgentRunMetadata::retry_count),
                    field("durationMs", &AgentRunMetadata::duration_ms),
                    field("attempt", &AgentRunMetadata::attempt)};
}

struct AgentRunResult {
  std::string run_id;
  std::string status;
  // The suffix avoids the standard stdout and stderr macros; the keys stay plain.
  std::string stdout_text;
  std::string stderr_text;
  std::optional<AgentRunMetadata> metadata;
};
inline constexpr auto fields_of(const AgentRunResult*) {
  return std::tuple{
      field("runId", &AgentRunResult::run_id), field("status", &AgentRunResult::status),
      field("stdout", &AgentRunResult::stdout_text), field("stderr", &AgentRunResult::stderr_text),
      field("metadata", &AgentRunResult::metadata)};
}

}  // namespace vesk
