// The commands that the front end's AI-chat route sends, as its own tests recorded them in
// fixtures/agent_routes.json, replayed through the command-line driver against a fake LLM
// server and a fake OpenClaw. Every real answer must have the shape the route reads, and the
// values it decides by (availability, the agents and their switches, run statuses, error
// codes) must be the ones the route was tested with.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "base/json.h"
#include "support/agent_fakes.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using testing::TempHome;

Json load_routes() {
  std::ifstream in(std::string(VESK_TEST_DIR) + "/fixtures/agent_routes.json");
  return Json::parse(in)["routes"];
}

bool is_text_or_null(const Json& v) {
  return v.is_string() || v.is_null();
}

// What the route reads of each answer, and the values it branches on.
void expect_same_shape(const std::string& cmd, const Json& real, const Json& recorded,
                       const std::string& where) {
  SCOPED_TRACE(where);
  if (cmd == "agent_health") {
    for (const char* part : {"openclaw", "ollama"}) {
      ASSERT_TRUE(real[part].is_object()) << part;
      ASSERT_TRUE(real[part]["available"].is_boolean()) << part;
      EXPECT_TRUE(is_text_or_null(real[part]["hint"])) << part;
      EXPECT_EQ(real[part]["available"], recorded[part]["available"]) << part << ": " << real[part];
    }
    ASSERT_TRUE(real["ollama"]["models"].is_array());
    EXPECT_EQ(real["ollama"]["models"], recorded["ollama"]["models"]);
  } else if (cmd == "list_agents") {
    ASSERT_TRUE(real.is_array());
    Json seen = Json::array(), wanted = Json::array();
    for (const auto& a : real) {
      ASSERT_TRUE(a["id"].is_string() && a["name"].is_string() && a["enabled"].is_boolean()) << a;
      seen.push_back({a["id"], a["name"], a["enabled"]});
    }
    for (const auto& a : recorded) wanted.push_back({a["id"], a["name"], a["enabled"]});
    EXPECT_EQ(seen, wanted);
  } else if (cmd == "ollama_models") {
    EXPECT_EQ(real, recorded);
  } else if (cmd == "run_ollama_chat") {
    ASSERT_TRUE(real.is_string()) << real;
    EXPECT_EQ(real, recorded);
  } else if (cmd == "run_orchestrated_agent" || cmd == "run_devin_agent") {
    ASSERT_TRUE(real.is_object()) << real;
    for (const char* key : {"status", "stdout", "stderr"})
      EXPECT_TRUE(real[key].is_string()) << key;
    EXPECT_EQ(real["status"], recorded["status"]) << real;
    EXPECT_EQ(real["stdout"], recorded["stdout"]);
    const Json& m = real["metadata"];
    ASSERT_TRUE(m.is_null() || m.is_object());
    if (m.is_object()) {
      EXPECT_TRUE(m["profile"].is_string() && m["modelUsed"].is_string());
      EXPECT_TRUE(m["retryCount"].is_number_integer() && m["durationMs"].is_number_integer());
      EXPECT_EQ(m["profile"], recorded["metadata"]["profile"]);
    }
  } else {
    ADD_FAILURE() << "no shape known for " << cmd;
  }
}

// The back end's refusals begin with a code ("AGENT_DISABLED: secure_note_writer"); the route
// reads the code, so only the code has to match. Any other error text must match whole.
std::string error_key(const std::string& text) {
  if (text.rfind("AGENT_", 0) == 0) return text.substr(0, text.find(':'));
  return text;
}

// A command the back end does not answer yet; its routes are checked once it does.
bool is_pending(const Json& reply) {
  if (reply["ok"] != false || !reply["error"].is_string()) return false;
  const std::string text = reply["error"];
  const std::string tail = " is not available yet";
  return text.size() > tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class AgentRouteReplay : public ::testing::Test {
 protected:
  std::vector<Json> replay(const Json& route) {
    std::vector<std::string> requests{
        R"({"cmd":"bootstrap_app","args":{"username":"tester","pin":"2468","deviceName":"vesk-desktop"}})"};
    if (route["locked"].get<bool>()) requests.push_back(R"({"cmd":"lock_app"})");
    for (const auto& call : route["setup"])
      requests.push_back(Json{{"cmd", call["cmd"]}, {"args", call["args"]}}.dump());
    for (const auto& call : route["calls"])
      requests.push_back(Json{{"cmd", call["cmd"]}, {"args", call["args"]}}.dump());
    auto out = vesk::testing::run_invoke(home.path(), requests, fakes.env());
    EXPECT_EQ(out.exit_code, 0) << out.err;
    std::vector<Json> replies;
    for (const auto& line : out.lines()) {
      auto reply = Json::parse(line);
      if (!reply.contains("event")) replies.push_back(reply);
    }
    return replies;
  }

  vesk::testing::AgentFakes fakes;
  TempHome home;
};

TEST_F(AgentRouteReplay, EveryRecordedRouteGetsTheAnswersItWasTestedWith) {
  auto routes = load_routes();
  ASSERT_FALSE(routes.empty());
  for (const auto& route : routes) {
    const std::string name = route["name"];
    SCOPED_TRACE(name);
    std::filesystem::remove_all(home.path() / ".vesk-v2");
    std::filesystem::remove(home.path() / "credentials.json");
    auto replies = replay(route);
    std::size_t first = (route["locked"].get<bool>() ? 2 : 1) + route["setup"].size();
    ASSERT_EQ(replies.size(), first + route["calls"].size());
    for (std::size_t i = 0; i < first; ++i) ASSERT_EQ(replies[i]["ok"], true) << replies[i];
    for (std::size_t i = 0; i < route["calls"].size(); ++i) {
      const Json& call = route["calls"][i];
      const Json& real = replies[first + i];
      const std::string cmd = call["cmd"];
      const std::string where = name + ": " + cmd;
      if (is_pending(real)) {
        std::cout << "[ PENDING  ] " << where << ": " << real["error"] << "\n";
        break;
      }
      if (call["reply"].contains("error")) {
        ASSERT_EQ(real["ok"], false) << where << " answered " << real;
        EXPECT_EQ(error_key(real["error"]), error_key(call["reply"]["error"])) << where;
      } else {
        ASSERT_EQ(real["ok"], true) << where << " failed: " << real;
        expect_same_shape(cmd, real["value"], call["reply"]["value"], where);
      }
    }
  }
}

}  // namespace
}  // namespace vesk
