#pragma once
// A migrated, unlocked store reached through the command router, as callers meet it.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lib/db.h"
#include "base/json.h"
#include "commands/router.h"
#include "lib/vault.h"
#include "support/temp_home.h"

namespace vesk::testing {

class StoreWorld : public ::testing::Test {
 protected:
  TempHome home;
  std::unique_ptr<AppState> state = make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};

  StoreWorld() { set_locked(false); }

  void set_locked(bool locked) { **state->locked.lock() = locked; }

  CommandReply call(std::string_view name, const Json& args = Json::object()) {
    auto reply = command_router(*state, events, name, args);
    if (!reply) return std::unexpected(std::string("no such command"));
    return *reply;
  }
  // The command's value; a failure fails the test.
  Json ok(std::string_view name, const Json& args = Json::object()) {
    auto reply = call(name, args);
    if (!reply) {
      ADD_FAILURE() << name << " failed: " << reply.error();
      return Json();
    }
    return Json::parse(*reply);
  }
  // The command's error text; a success fails the test.
  std::string error(std::string_view name, const Json& args = Json::object()) {
    auto reply = call(name, args);
    if (reply) {
      ADD_FAILURE() << name << " succeeded: " << *reply;
      return {};
    }
    return reply.error();
  }

  Db db() { return std::move(open_db(state->db_path).value()); }

  std::int64_t count(const std::string& sql) {
    auto conn = db();
    auto stmt = conn.prepare(sql).value();
    EXPECT_TRUE(stmt.step().value()) << sql;
    return stmt.column_int(0);
  }

  // The audit log's entries, one parsed line each.
  std::vector<Json> audit_lines() {
    std::vector<Json> out;
    std::ifstream in(state->audit_log_path);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(Json::parse(line));
    return out;
  }
  std::vector<std::string> audit_events() {
    std::vector<std::string> out;
    for (const auto& line : audit_lines()) out.push_back(line.value("event", ""));
    return out;
  }
  // The last entry's payload digest, to compare with the digest of the payload expected.
  std::string last_payload_hash() {
    auto lines = audit_lines();
    return lines.empty() ? std::string() : lines.back().value("payloadHash", "");
  }
  static std::string payload_hash(const nlohmann::json& payload) {
    return hash_text(payload.dump());
  }

  std::string new_chat(const std::string& name = "c") {
    return ok("create_chat", {{"name", name}, {"chatType", "group"}})["id"].get<std::string>();
  }
};

}  // namespace vesk::testing
