/*
 * Keeps agent configurations in the agent_registry table and decides whether a named agent may
 * run. Listing and the gate both seed the default rows before they query, and both build their
 * answers through agent_from_row. Seeding and upserting share write_agent and differ only in the
 * SQL they pass, which settles what happens to an id already present. Permissions sit in one
 * column as JSON text, and text that cannot be read grants nothing.
 */
#include "lib/agents/registry.h"

#include <array>
#include <set>

#include "base/text.h"
#include "lib/audit.h"
#include "lib/clock.h"

namespace vesk {
namespace {

// Two entries, devin and secure_note_writer, start disabled, so the gate answers AGENT_DISABLED
// for them until an upsert enables the row.
const std::array<AgentConfig, 6> kDefaultAgents{{
    {"code_assistant", "Code Assistant", true, "qwen3-coder", "chat", {true, true, true, false}},
    {"qwen", "Qwen", true, "qwen3-coder", "chat", {true, true, true, false}},
    {"openclaw", "OpenClaw", true, "llama", "chat", {true, true, true, false}},
    {"devin", "Devin", false, "devin-api", "task", {true, true, false, true}},
    {"summarizer", "Summarizer", true, "llama", "chat", {true, true, false, false}},
    {"secure_note_writer",
     "Secure Note Writer",
     false,
     "qwen3-coder",
     "task",
     {true, true, true, false}},
}};

constexpr std::string_view kInsertDefault =
    "INSERT INTO agent_registry (id, name, enabled, permissions, model, mode, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)\n             ON CONFLICT(id) DO "
    "NOTHING";

// created_at is left out of the update list, so an edited agent keeps its first creation time and
// with it its place in the order of list_agents.
constexpr std::string_view kUpsert =
    "INSERT INTO agent_registry (id, name, enabled, permissions, model, mode, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)\n         ON CONFLICT(id) DO UPDATE "
    "SET name = excluded.name, enabled = excluded.enabled, permissions = excluded.permissions, "
    "model = excluded.model, mode = excluded.mode, updated_at = excluded.updated_at";

// agent_from_row reads these columns by position; a change of order here must be repeated in its
// type list and its indexes.
constexpr std::string_view kSelectColumns =
    "SELECT id, name, enabled, permissions, model, mode FROM agent_registry";

Result<void> write_agent(Db& db, std::string_view sql, const AgentConfig& a) {
  std::int64_t created_at = now_ts();
  std::int64_t updated_at = now_ts();
  return db.run(sql, a.id, a.name, static_cast<std::int64_t>(a.enabled ? 1 : 0),
                permissions_text(a.permissions), a.model, a.mode, created_at, updated_at);
}

Result<AgentConfig> agent_from_row(const Statement& stmt) {
  using enum ColumnKind;
  // Types are checked before any value is read, because SQLite would otherwise convert a mistyped
  // value silently. One bad row therefore fails the whole listing.
  if (auto col = stmt.mistyped({Text, Text, Integer, Text, Text, Text}))
    return fail(ErrorKind::Database, "agent_registry column " + std::to_string(*col) +
                                         " does not hold a value of its type");
  // Only a stored 1 means enabled; a 2 reads as disabled.
  return AgentConfig{stmt.column_text(0),     stmt.column_text(1),
                     stmt.column_int(2) == 1, stmt.column_text(4),
                     stmt.column_text(5),     read_permissions(stmt.column_text(3))};
}

// The alias table of the gate.
std::string_view alias_of(std::string_view key) {
  if (key == "main" || key == "openclaw" || key == "contract") return "openclaw";
  if (key == "qwen" || key == "qwen3" || key == "coder" || key == "qwen3coder") return "qwen";
  if (key == "devin" || key == "devinai") return "devin";
  if (key == "code_assistant" || key == "codeassistant") return "code_assistant";
  // An unknown key comes back as a view of the caller's own text, so that text must outlive the
  // result.
  return key;
}

}  // namespace

std::string permissions_text(const AgentPermissionSet& permissions) {
  return encode(permissions).dump();
}

AgentPermissionSet read_permissions(std::string_view text) {
  std::set<std::string> seen;
  bool repeated = false;
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    // Depth 1 is the top-level object, so a key of the same name inside a nested value is not
    // counted.
    if (event == Json::parse_event_t::key && depth == 1 && parsed.is_string()) {
      const auto& key = parsed.get_ref<const std::string&>();
      // Keys the record does not define are ignored, repeated ones included.
      bool known =
          key == "readChat" || key == "writeMessages" || key == "filesystem" || key == "internet";
      // The parsed object holds one value per key, so a repeat can be noticed only during parsing:
      // with internet given first as false and then as true, the second insert fails and the whole
      // set is refused.
      if (known && !seen.insert(key).second) repeated = true;
    }
    // Returning true keeps the element; the callback only observes.
    return true;
  };
  Json value = Json::parse(text, watch, /*allow_exceptions=*/false);
  if (value.is_discarded() || repeated) return {};
  auto decoded = decode<AgentPermissionSet>(value);
  return decoded ? *decoded : AgentPermissionSet{};
}

Result<void> ensure_default_agents(Db& db) {
  for (const auto& agent : kDefaultAgents) TRY(write_agent(db, kInsertDefault, agent));
  return {};
}

Result<std::vector<AgentConfig>> list_agents(AppState& state) {
  auto db = TRY(open_db(state.db_path));
  TRY(ensure_default_agents(db));
  auto stmt = TRY(db.prepare(std::string(kSelectColumns) + " ORDER BY created_at ASC"));
  std::vector<AgentConfig> agents;
  while (TRY(stmt.step())) agents.push_back(TRY(agent_from_row(stmt)));
  return agents;
}

Result<AgentConfig> upsert_agent(AppState& state, const AgentConfig& agent) {
  {
    // The inner block closes this connection before the audit entry is written.
    auto db = TRY(open_db(state.db_path));
    TRY(write_agent(db, kUpsert, agent));
  }
  nlohmann::json payload = {{"agentId", agent.id}, {"enabled", agent.enabled}};
  TRY(append_audit(state, "upsert_agent", payload));
  return agent;
}

std::string agent_lookup_key(std::string_view name) {
  return lower_unicode(trim(name));
}

Result<AgentConfig> ensure_agent_runtime_permissions(Db& db, std::string_view agent_name,
                                                     const AgentPermissionSet& required) {
  TRY(ensure_default_agents(db));
  std::string key = agent_lookup_key(agent_name);
  std::string alias(alias_of(key));
  // The alias is tried before the typed key. " Coder " becomes the key "coder" and the alias
  // "qwen", so a row whose own id is "coder" is reached only if nothing matches "qwen".
  std::vector<std::string> candidates{alias};
  if (key != alias) candidates.push_back(key);

  std::optional<AgentConfig> found;
  for (const auto& candidate : candidates) {
    auto stmt = TRY(db.prepare(std::string(kSelectColumns) +
                               " WHERE lower(id) = ?1 OR lower(name) = ?1 LIMIT 1"));
    TRY(stmt.bind(1, candidate));
    if (TRY(stmt.step())) {
      found = TRY(agent_from_row(stmt));
      break;
    }
  }
  // This error repeats the name as typed, while the later ones give the id of the row found, which
  // may differ through an alias.
  if (!found) return fail("AGENT_NOT_REGISTERED: " + std::string(agent_name));
  if (!found->enabled) return fail("AGENT_DISABLED: " + found->id);

  std::string missing;
  // Gathers every lack rather than stopping at the first: if filesystem and internet are required
  // and neither is held, the error ends in "missing filesystem,internet". Permissions held beyond
  // the required ones do not matter.
  auto need = [&](bool wanted, bool held, const char* label) {
    if (wanted && !held) missing += (missing.empty() ? "" : ",") + std::string(label);
  };
  const auto& held = found->permissions;
  need(required.read_chat, held.read_chat, "read_chat");
  need(required.write_messages, held.write_messages, "write_messages");
  need(required.filesystem, held.filesystem, "filesystem");
  need(required.internet, held.internet, "internet");
  if (!missing.empty())
    return fail("AGENT_PERMISSION_DENIED: " + found->id + " missing " + missing);
  return *found;
}

}  // namespace vesk
