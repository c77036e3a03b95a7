/*
 * Writes finished run records to the agent_runs table and reads the latest ones back, with both
 * statements naming the columns in the order of the row's members.
 */
#include "lib/agents/runs.h"

#include <algorithm>

namespace vesk {

Result<void> insert_agent_run(Db& db, const AgentRunRow& row) {
  return db.run(
      "INSERT INTO agent_runs (id, agent_id, chat_id, input, output, status, started_at, "
      "ended_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      row.id, row.agent_id, row.chat_id, row.input, row.output, row.status, row.started_at,
      row.ended_at);
}

Result<std::vector<AgentRunRow>> list_agent_runs(AppState& state,
                                                 std::optional<std::int64_t> limit) {
  auto db = TRY(open_db(state.db_path));
  // No limit gives 20, 0 or -5 gives 1, and 500 gives 200. The lower bound matters because SQLite
  // takes a negative LIMIT as no limit at all.
  std::int64_t n = limit ? std::clamp<std::int64_t>(*limit, 1, 200) : 20;
  auto stmt = TRY(
      db.prepare("SELECT id, agent_id, chat_id, input, output, status, started_at, ended_at FROM "
                 "agent_runs ORDER BY started_at DESC LIMIT ?1"));
  TRY(stmt.bind(1, n));
  std::vector<AgentRunRow> rows;
  while (TRY(stmt.step())) {
    using enum ColumnKind;
    // Only chat_id, output and ended_at may be null. Any other mismatch fails the whole call, and
    // the rows already gathered are dropped.
    if (auto col =
            stmt.mistyped({Text, Text, TextOrNull, Text, TextOrNull, Text, Integer, IntegerOrNull}))
      return fail(ErrorKind::Database, "agent_runs column " + std::to_string(*col) +
                                           " does not hold a value of its type");
    rows.push_back(AgentRunRow{stmt.column_text(0), stmt.column_text(1), stmt.column_opt_text(2),
                               stmt.column_text(3), stmt.column_opt_text(4), stmt.column_text(5),
                               stmt.column_int(6), stmt.column_opt_int(7)});
  }
  return rows;
}

}  // namespace vesk
