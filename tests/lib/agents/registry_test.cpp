/*
 * Checks the agent registry: its default rows, the gate that decides whether an agent may run, the
 * reading of stored permissions, and the list and upsert commands. call() goes through the command
 * router, while insert_row() and gate() use the fixture's own connection to the same database
 * file, so rows written on one side are seen on the other. Default agents are not there from the
 * start: listing and the gate add them on demand, and a test that edits a default row first calls
 * ensure_default_agents().
 */
#include "lib/agents/registry.h"

#include <gtest/gtest.h>

#include <map>

#include "base/json.h"
#include "commands/router.h"
#include "lib/vault.h"
#include "support/fake_bin.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using vesk::testing::TempHome;

// The order is read chat, write messages, filesystem, internet, so this run needs everything but
// the filesystem. A reordering of the struct's fields would silently change its meaning.
constexpr AgentPermissionSet kDevinRun{true, true, false, true};

class RegistryTest : public ::testing::Test {
 protected:
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};
  // Opens the file that `state` points to, so it has to be declared after `state`.
  Db db = std::move(open_db(state->db_path).value());

  // Both registry commands refuse to work while this flag is set.
  void SetUp() override { **state->locked.lock() = false; }

  // Only the presence of a reply is expected here; an error inside it is returned, so that tests
  // can compare refusals.
  CommandReply call(std::string_view name, const std::string& args) {
    auto reply = command_router(*state, events, name, Json::parse(args));
    EXPECT_TRUE(reply.has_value());
    return *reply;
  }
  // `enabled_sql` is pasted into the statement instead of being bound, so a test can store any SQL
  // literal, such as 2 or the text 'yes'. The other three arguments are bound as text.
  void insert_row(const std::string& id, const std::string& name, const std::string& enabled_sql,
                  const std::string& permissions) {
    ASSERT_TRUE(
        db.run("INSERT INTO agent_registry (id, name, enabled, permissions, model, mode, "
               "created_at, updated_at) VALUES (?1, ?2, " +
                   enabled_sql + ", ?3, 'm', 'chat', 1, 1)",
               id, name, permissions));
  }
  // Folds both outcomes into one string, the resolved id after "ok:" or the error message, so a
  // table row needs just one expected text.
  std::string gate(const std::string& name, const AgentPermissionSet& required) {
    auto r = ensure_agent_runtime_permissions(db, name, required);
    return r ? "ok:" + r->id : r.error().message;
  }
};

TEST_F(RegistryTest, NewDatabaseListsTheSixDefaults) {
  auto reply = call("list_agents", "{}");
  ASSERT_TRUE(reply) << reply.error();
  std::map<std::string, std::string> by_id;
  // The map is keyed by id, so the order of the listing is not checked here; the order of fields
  // within an agent is, through dump().
  for (const auto& agent : Json::parse(*reply)) by_id[agent["id"]] = agent.dump();
  // Later tests lean on these values: devin and secure_note_writer start disabled, summarizer has
  // no filesystem permission, and devin alone has internet.
  const std::map<std::string, std::string> expected{
      {"code_assistant",
       R"({"id":"code_assistant","name":"Code Assistant","enabled":true,"model":"qwen3-coder","mode":"chat","permissions":{"readChat":true,"writeMessages":true,"filesystem":true,"internet":false}})"},
      {"qwen",
       R"({"id":"qwen","name":"Qwen","enabled":true,"model":"qwen3-coder","mode":"chat","permissions":{"readChat":true,"writeMessages":true,"filesystem":true,"internet":false}})"},
      {"openclaw",
       R"({"id":"openclaw","name":"OpenClaw","enabled":true,"model":"llama","mode":"chat","permissions":{"readChat":true,"writeMessages":true,"filesystem":true,"internet":false}})"},
      {"devin",
       R"({"id":"devin","name":"Devin","enabled":false,"model":"devin-api","mode":"task","permissions":{"readChat":true,"writeMessages":true,"filesystem":false,"internet":true}})"},
      {"summarizer",
       R"({"id":"summarizer","name":"Summarizer","enabled":true,"model":"llama","mode":"chat","permissions":{"readChat":true,"writeMessages":true,"filesystem":false,"internet":false}})"},
      {"secure_note_writer",
       R"({"id":"secure_note_writer","name":"Secure Note Writer","enabled":false,"model":"qwen3-coder","mode":"task","permissions":{"readChat":true,"writeMessages":true,"filesystem":true,"internet":false}})"},
  };
  EXPECT_EQ(by_id, expected);

  // The stored form of a permission set is compact JSON in field order.
  auto stmt = db.prepare("SELECT permissions FROM agent_registry WHERE id = 'devin'");
  ASSERT_TRUE(stmt && *stmt->step());
  EXPECT_EQ(stmt->column_text(0),
            R"({"readChat":true,"writeMessages":true,"filesystem":false,"internet":true})");
}

TEST_F(RegistryTest, DefaultsNeverOverwriteEditedRows) {
  ASSERT_TRUE(ensure_default_agents(db));
  // One default is edited and another deleted, so the second ensure call has to restore qwen while
  // leaving all three changed columns of devin as they are.
  ASSERT_TRUE(
      db.run("UPDATE agent_registry SET enabled = 1, name = 'Mine', created_at = 7 "
             "WHERE id = 'devin'"));
  ASSERT_TRUE(db.run("DELETE FROM agent_registry WHERE id = 'qwen'"));
  ASSERT_TRUE(ensure_default_agents(db));
  auto stmt = db.prepare("SELECT name, enabled, created_at FROM agent_registry WHERE id = ?1");
  ASSERT_TRUE(stmt);
  // SQLite counts bound parameters from 1 but result columns from 0.
  ASSERT_TRUE(stmt->bind(1, "devin"));
  ASSERT_TRUE(*stmt->step());
  EXPECT_EQ(stmt->column_text(0), "Mine");
  EXPECT_EQ(stmt->column_int(1), 1);
  EXPECT_EQ(stmt->column_int(2), 7);
  auto count = db.prepare("SELECT count(*) FROM agent_registry");
  ASSERT_TRUE(count && *count->step());
  EXPECT_EQ(count->column_int(0), 6);  // the missing default came back
}

TEST_F(RegistryTest, GateResolvesNamesAndChecksInOrder) {
  // A row found only through Unicode lower-casing (SQLite's lower() folds ASCII alone).
  insert_row("éclair", "Éclair", "1",
             R"({"readChat":true,"writeMessages":true,"filesystem":true,"internet":true})");
  struct Case {
    const char* name;
    AgentPermissionSet required;
    const char* outcome;
  };
  // A name may be an id, a display name or an alias such as "main" or "coder", in any letter case.
  // The bytes around Qwen3 are a no-break space and an ideographic space, so trimming goes beyond
  // ASCII blanks. "qwen3-coder" is a model name, not an alias. An unknown name is quoted in the
  // error as it was given, blanks included, whereas the other errors carry the resolved id.
  const Case cases[] = {
      {" main ", kOpenClawRunPermissions, "ok:openclaw"},
      {"MAIN", kOpenClawRunPermissions, "ok:openclaw"},
      {"contract", kOpenClawRunPermissions, "ok:openclaw"},
      {"OpenClaw", kOpenClawRunPermissions, "ok:openclaw"},
      {"\xC2\xA0Qwen3\xE3\x80\x80", kOpenClawRunPermissions, "ok:qwen"},
      {"coder", kOpenClawRunPermissions, "ok:qwen"},
      {"Code Assistant", kOpenClawRunPermissions, "ok:code_assistant"},
      {"CodeAssistant", kOpenClawRunPermissions, "ok:code_assistant"},
      {"ÉCLAIR", kOpenClawRunPermissions, "ok:éclair"},
      {"DevinAI", kDevinRun, "AGENT_DISABLED: devin"},
      {"Secure Note Writer", kOpenClawRunPermissions, "AGENT_DISABLED: secure_note_writer"},
      {"qwen3-coder", kOpenClawRunPermissions, "AGENT_NOT_REGISTERED: qwen3-coder"},
      {"  nobody ", kOpenClawRunPermissions, "AGENT_NOT_REGISTERED:   nobody "},
      {"summarizer", kOpenClawRunPermissions,
       "AGENT_PERMISSION_DENIED: summarizer missing filesystem"},
      {"openclaw", kDevinRun, "AGENT_PERMISSION_DENIED: openclaw missing internet"},
  };
  for (const auto& c : cases) EXPECT_EQ(gate(c.name, c.required), c.outcome) << c.name;
}

TEST_F(RegistryTest, StoredPermissionTextsAreReadWhole) {
  struct Case {
    const char* label;
    const char* enabled_sql;
    const char* permissions;
    const char* devin_run;  // the gate's outcome for a run needing read, write and internet
  };
  // A set is read whole or not at all. With one bad part, such as a repeated known key, a string
  // for a bool or trailing text, every permission counts as false, and the error names all three
  // that the run needs, even those the text grants. Unknown keys are ignored, even when repeated.
  // An array is read in field order. As for `enabled`, the value 2 does not count as on.
  const Case cases[] = {
      {"full", "1", R"({"readChat":true,"writeMessages":true,"filesystem":false,"internet":true})",
       "ok"},
      {"blanks around", "1",
       " \n{\"readChat\":true,\"writeMessages\":true,\"filesystem\":false,"
       "\"internet\":true}\t ",
       "ok"},
      {"array form", "1", "[true,true,false,true]", "ok"},
      {"unknown key", "1",
       R"({"readChat":true,"writeMessages":true,"filesystem":false,"internet":true,"x":1,"x":2})",
       "ok"},
      {"missing internet", "1", R"({"readChat":true,"writeMessages":true,"filesystem":true})",
       "missing read_chat,write_messages,internet"},
      {"repeated key", "1",
       R"({"readChat":true,"writeMessages":true,"internet":true,"filesystem":false,"internet":true})",
       "missing read_chat,write_messages,internet"},
      {"string value", "1",
       R"({"readChat":"yes","writeMessages":true,"filesystem":false,"internet":true})",
       "missing read_chat,write_messages,internet"},
      {"short array", "1", "[true,true,true]", "missing read_chat,write_messages,internet"},
      {"trailing text", "1",
       R"({"readChat":true,"writeMessages":true,"filesystem":false,"internet":true} x)",
       "missing read_chat,write_messages,internet"},
      {"not json", "1", "all", "missing read_chat,write_messages,internet"},
      {"enabled 2", "2", "[true,true,true,true]", "AGENT_DISABLED"},
  };
  for (const auto& c : cases) {
    // The label makes each id unique, and the same text serves as the name, so the gate finds
    // exactly this row.
    std::string id = std::string("row-") + c.label;
    insert_row(id, id, c.enabled_sql, c.permissions);
    std::string outcome = gate(id, kDevinRun);
    // Turns the short outcome into the gate's full text: "ok" in the row labelled "full" becomes
    // "ok:row-full", and a "missing" text gets the denial code and the id in front.
    std::string expected = std::string(c.devin_run) == "ok" ? "ok:" + id
                           : std::string(c.devin_run) == "AGENT_DISABLED"
                               ? "AGENT_DISABLED: " + id
                               : "AGENT_PERMISSION_DENIED: " + id + " " + c.devin_run;
    EXPECT_EQ(outcome, expected) << c.label;
  }
  // The unreadable sets are still listed, as all false.
  auto listed = call("list_agents", "{}");
  ASSERT_TRUE(listed) << listed.error();
  for (const auto& agent : Json::parse(*listed)) {
    if (agent["id"] != "row-not json") continue;
    EXPECT_EQ(agent["permissions"].dump(),
              R"({"readChat":false,"writeMessages":false,"filesystem":false,"internet":false})");
  }
}

TEST_F(RegistryTest, ListFailsOnAColumnOfTheWrongType) {
  // SQLite stores 'yes' as text even where a number is expected. One such row makes the whole
  // listing fail instead of being skipped.
  insert_row("odd", "Odd", "'yes'", "[true,true,true,true]");
  auto reply = call("list_agents", "{}");
  EXPECT_FALSE(reply);
}

TEST_F(RegistryTest, UpsertWritesTheRowAndEnablesForGood) {
  ASSERT_TRUE(ensure_default_agents(db));
  std::int64_t first_created = 0;
  {
    // The braces end this half-read query before the upsert writes, as an unfinished SELECT keeps
    // its read lock in SQLite.
    auto created = db.prepare("SELECT created_at FROM agent_registry WHERE id = 'devin'");
    ASSERT_TRUE(created && *created->step());
    first_created = created->column_int(0);
  }

  AgentConfig devin{"devin", "Devin", true, "devin-api", "task", {true, true, false, true}};
  (void)upsert_agent(*state, devin);  // the audit append may fail; the row stays written
  // Adding the defaults again must not switch devin back to its default, which is disabled.
  ASSERT_TRUE(ensure_default_agents(db));
  EXPECT_EQ(gate("devin", kDevinRun), "ok:devin");
  // Now that devin is enabled, the gate gets as far as its permissions, which lack the filesystem.
  EXPECT_EQ(gate("devin", kOpenClawRunPermissions),
            "AGENT_PERMISSION_DENIED: devin missing filesystem");
  {
    auto again = db.prepare("SELECT created_at, enabled FROM agent_registry WHERE id = 'devin'");
    ASSERT_TRUE(again && *again->step());
    // An upsert of an existing id keeps the creation time, so the row is changed rather than
    // replaced.
    EXPECT_EQ(again->column_int(0), first_created);
    EXPECT_EQ(again->column_int(1), 1);
  }

  // Empty texts are not refused: a blank id is stored as a row of its own.
  AgentConfig blank{"", "", false, "", "", {}};
  (void)upsert_agent(*state, blank);
  auto empty = db.prepare("SELECT count(*) FROM agent_registry WHERE id = ''");
  ASSERT_TRUE(empty && *empty->step());
  EXPECT_EQ(empty->column_int(0), 1);
}

TEST_F(RegistryTest, UpsertAnswersItsInputAndAudits) {
  const std::string agent =
      R"({"id":"helper","name":"Helper","enabled":true,"model":"llama","mode":"odd mode",)"
      R"("permissions":{"readChat":false,"writeMessages":true,"filesystem":false,"internet":true}})";
  auto reply = call("upsert_agent", R"({"agent":)" + agent + "}");
  ASSERT_TRUE(reply) << reply.error();
  // The reply repeats the agent byte for byte, and a mode like "odd mode" passes unchanged.
  EXPECT_EQ(*reply, agent);
  std::string log = vesk::testing::read_text(state->audit_log_path);
  ASSERT_FALSE(log.empty());
  // The log ends in a newline, so the search starts one character before it and finds the break
  // ahead of the last line. If there is none, npos + 1 wraps to 0 and the whole text is taken.
  auto line = Json::parse(log.substr(log.rfind('\n', log.size() - 2) + 1));
  EXPECT_EQ(line["event"], "upsert_agent");
  // Only the id and the enabled flag enter the audit hash, so a change to the model or permissions
  // alone leaves it the same.
  EXPECT_EQ(line["payloadHash"], hash_text(R"({"agentId":"helper","enabled":true})"));
  // The upsert inserts no defaults; the listing does, after the helper's row.
  auto listed = Json::parse(*call("list_agents", "{}"));
  // The helper plus the six defaults.
  ASSERT_EQ(listed.size(), 7u);
  EXPECT_EQ(listed.front().dump(), agent);
}

TEST_F(RegistryTest, UpsertArgumentIsDecodedStrictly) {
  struct Case {
    const char* args;
    const char* message_part;  // nullptr: decodes
  };
  // An agent may come as an object or as an array of six values in field order, with the
  // permissions last and in either form themselves. Nothing is filled in: a missing field, a short
  // array or the number 1 for a bool is an error, unlike a flawed permission text in the database,
  // which is read as all false.
  const Case cases[] = {
      {R"({"agent":"a"})", "invalid type: string, expected struct AgentConfig"},
      {R"({"agent":["a","A",true,"m","x"]})",
       "invalid length 5, expected struct AgentConfig with 6 elements"},
      {R"({"agent":["a","A",true,"m","x",[true,true]]})",
       "invalid length 2, expected struct AgentPermissionSet with 4 elements"},
      {R"({"agent":["a","A",true,"m","x",7]})", "expected struct AgentPermissionSet"},
      {R"({"agent":{"id":"a","name":"A","enabled":true,"model":"m","mode":"x"}})",
       "missing field `permissions`"},
      {R"({"agent":{"id":"a","name":"A","enabled":1,"model":"m","mode":"x","permissions":[true,true,true,true]}})",
       "`enabled`"},
      {R"({"agent":{"id":"a","name":"A","enabled":true,"model":"m","mode":"x","permissions":{"readChat":true,"writeMessages":true,"filesystem":true}}})",
       "missing field `internet`"},
  };
  for (const auto& c : cases) {
    auto reply = call("upsert_agent", c.args);
    ASSERT_FALSE(reply) << c.args;
    // The message has to name the argument as well as the inner reason checked on the next line.
    EXPECT_NE(reply.error().find("`agent`"), std::string::npos) << reply.error();
    EXPECT_NE(reply.error().find(c.message_part), std::string::npos) << reply.error();
  }
}

TEST_F(RegistryTest, LockedCommandsRefuse) {
  **state->locked.lock() = true;
  EXPECT_EQ(call("list_agents", "{}").error(), "App is locked");
  // This agent is well formed, so the refusal comes from the lock and not from decoding.
  EXPECT_EQ(
      call("upsert_agent", R"({"agent":["a","A",true,"m","x",[true,true,true,true]]})").error(),
      "App is locked");
}

}  // namespace
}  // namespace vesk
