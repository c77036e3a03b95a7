#pragma once
// The agent_runs table: its one writer, which every kind of run records itself through, and
// its reader.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/app_state.h"
#include "lib/db.h"
#include "lib/records.h"

namespace vesk {

struct AgentRunRow {
  std::string id;
  std::string agent_id;
  std::optional<std::string> chat_id;
  std::string input;
  std::optional<std::string> output;
  std::string status;
  std::int64_t started_at = 0;
  std::optional<std::int64_t> ended_at;
};
inline constexpr auto fields_of(const AgentRunRow*) {
  return std::tuple{field("id", &AgentRunRow::id),
                    field("agentId", &AgentRunRow::agent_id),
                    field("chatId", &AgentRunRow::chat_id),
                    field("input", &AgentRunRow::input),
                    field("output", &AgentRunRow::output),
                    field("status", &AgentRunRow::status),
                    field("startedAt", &AgentRunRow::started_at),
                    field("endedAt", &AgentRunRow::ended_at)};
}

Result<void> insert_agent_run(Db& db, const AgentRunRow& row);

// Newest first; 20 rows when no limit is given, else the limit within [1, 200].
Result<std::vector<AgentRunRow>> list_agent_runs(AppState& state,
                                                 std::optional<std::int64_t> limit);

}  // namespace vesk
