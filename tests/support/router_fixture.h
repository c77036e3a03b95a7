/*
 * Gives a test its own temporary home, a migrated state and a fake credential store, then sends
 * commands by name through command_router and returns parsed JSON or error text. The members build
 * in declaration order, because the state needs the home and the store needs the state. value()
 * and error() share call() and record a test failure on the wrong outcome without ending the test.
 * The audit and database helpers read the files on disk, so they show what was persisted rather
 * than what a command answered.
 */
#pragma once
// A test's own data directory and state, with commands called through the real router.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/db.h"
#include "base/json.h"
#include "commands/router.h"
#include "support/fake_credentials.h"
#include "support/temp_home.h"

namespace vesk::testing {

class RouterFixture : public ::testing::Test {
 protected:
  TempHome home;
  // Destroyed before `home`, so the state is gone when its folder is removed.
  std::unique_ptr<AppState> state = make_state(home);
  std::shared_ptr<FakeCredentials> store = use_fake_credentials(*state);
  EventSink events = [](std::string_view, const std::string&) {};

  // The reply of one command: its JSON value, or the error text.
  CommandReply call(std::string_view name, const Json& args = Json::object()) {
    // The outer result is empty when the router has no such command; the inner one holds the
    // command's own answer or error.
    auto reply = command_router(*state, events, name, args);
    if (!reply) return std::unexpected("Command " + std::string(name) + " not found");
    return *reply;
  }
  Json value(std::string_view name, const Json& args = Json::object()) {
    auto reply = call(name, args);
    EXPECT_TRUE(reply) << name << ": " << (reply ? "" : reply.error());
    return reply ? Json::parse(*reply) : Json();
  }
  std::string error(std::string_view name, const Json& args = Json::object()) {
    auto reply = call(name, args);
    EXPECT_FALSE(reply) << name << " answered " << (reply ? *reply : "");
    return reply ? "" : reply.error();
  }

  Json bootstrap(const std::string& pin = "1234", const std::string& username = "alice") {
    return value("bootstrap_app", {{"username", username}, {"pin", pin}, {"deviceName", "desk"}});
  }

  std::string audit_log() {
    std::ifstream in(state->audit_log_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> audit_events() {
    std::vector<std::string> out;
    std::istringstream in(audit_log());
    // Blank lines are skipped because parsing an empty string as JSON throws.
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(Json::parse(line)["event"].get<std::string>());
    return out;
  }

  std::int64_t count(const std::string& sql) {
    auto db = open_db(state->db_path);
    auto stmt = db->prepare(sql);
    EXPECT_TRUE(stmt) << sql;
    EXPECT_TRUE(stmt->step());
    return stmt->column_int(0);
  }
  std::optional<std::string> setting(const std::string& key) {
    auto db = open_db(state->db_path);
    return *get_setting(*db, key);
  }
};

}  // namespace vesk::testing
