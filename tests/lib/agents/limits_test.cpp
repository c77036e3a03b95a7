/*
 * Pins down the limits placed on agent runs: how environment values are read and clamped, where
 * long text is cut, how many runs may be active together, and how stored runs are listed. The
 * first tests set VESK_AGENT_* variables and then call the limit functions, so a changed variable
 * has to take effect on the next call. The later fixtures build an AppState in a temporary home.
 * There the slot tests read the counter that the guards change, while the list tests write rows
 * straight into the database and read them back through command_router.
 */
#include "lib/agents/limits.h"

#include <gtest/gtest.h>

#include "base/json.h"
#include "commands/router.h"
#include "lib/db.h"
#include "support/env_overrides.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using vesk::testing::EnvOverrides;
using vesk::testing::TempHome;

// A value counts only when it is digits with at most one leading plus; blanks, a minus, a fraction
// or an exponent give the default of 24576. A value that does parse is then raised to at least
// 512, so "0" ends as 512 while "-0" ends as 24576.
TEST(AgentLimits, NumberRuleOfTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    std::size_t input_limit;
  };
  const Case cases[] = {
      {nullptr, 24576}, {"+4096", 4096},  {"4096", 4096},    {"007000", 7000}, {" 4096", 24576},
      {"4096 ", 24576}, {"4_096", 24576}, {"4096.0", 24576}, {"-1", 24576},    {"-0", 24576},
      {"+", 24576},     {"-", 24576},     {"", 24576},       {"++1", 24576},   {"1e4", 24576},
      {"\xff", 24576},  {"0", 512},       {"100", 512},      {"512", 512},     {"513", 513},
  };
  for (const auto& c : cases) {
    EnvOverrides env;
    if (c.value)
      env.set("VESK_AGENT_MAX_INPUT_BYTES", c.value);
    else
      env.unset("VESK_AGENT_MAX_INPUT_BYTES");
    // The label replaces nullptr, which must not be streamed as a C string.
    EXPECT_EQ(agent_input_limit(), c.input_limit) << (c.value ? c.value : "(unset)");
  }

  EnvOverrides env;
  // The largest 64-bit value is taken as it is. One more no longer fits and gives the default
  // 32768; a parser that wrapped around to 0 would show up here as the floor, 1024.
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "18446744073709551615");
  EXPECT_EQ(agent_output_limit(), 18446744073709551615ull);
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "18446744073709551616");
  EXPECT_EQ(agent_output_limit(), 32768u);
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "99999999999999999999999");
  EXPECT_EQ(agent_output_limit(), 32768u);
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "10");
  EXPECT_EQ(agent_output_limit(), 1024u);
}

// The result is the smaller of the request and the cap, and the cap is 2 when unset. A cap must
// fit in eight bits: "256" is dropped as a whole, so a request of 5 gets 2, not 5.
TEST(AgentLimits, RetryCap) {
  struct Case {
    const char* cap;
    std::uint8_t requested;
    std::uint8_t allowed;
  };
  const Case cases[] = {
      {nullptr, 1, 1}, {nullptr, 5, 2}, {"255", 255, 255}, {"256", 5, 2},
      {"0", 3, 0},     {"+7", 9, 7},    {"7", 3, 3},
  };
  for (const auto& c : cases) {
    EnvOverrides env;
    if (c.cap)
      env.set("VESK_AGENT_MAX_RETRIES", c.cap);
    else
      env.unset("VESK_AGENT_MAX_RETRIES");
    EXPECT_EQ(clamp_agent_retries(c.requested), c.allowed) << (c.cap ? c.cap : "(unset)");
  }
}

// Unset bounds are 10000 and 180000 ms. When the maximum lies below the minimum, the minimum wins:
// with 10000 and 5000, a request of 7000 still becomes 10000.
TEST(AgentLimits, TimeLimitClamp) {
  struct Case {
    const char* min;
    const char* max;
    std::uint64_t requested;
    std::uint64_t used;
  };
  const Case cases[] = {
      {nullptr, nullptr, 0, 10000},
      {nullptr, nullptr, 90000, 90000},
      {nullptr, nullptr, 5000000, 180000},
      {"10000", "5000", 0, 10000},
      {"10000", "5000", 7000, 10000},
      {"10000", "5000", 5000000, 10000},
      {"1000", nullptr, 1000, 1000},
      {"0", "0", 123, 0},
      {nullptr, "18446744073709551615", 18446744073709551615ull, 18446744073709551615ull},
  };
  for (const auto& c : cases) {
    EnvOverrides env;
    c.min ? env.set("VESK_AGENT_TIMEOUT_MIN_MS", c.min) : env.unset("VESK_AGENT_TIMEOUT_MIN_MS");
    c.max ? env.set("VESK_AGENT_TIMEOUT_MAX_MS", c.max) : env.unset("VESK_AGENT_TIMEOUT_MAX_MS");
    EXPECT_EQ(agent_time_limit_ms(c.requested), c.used) << c.requested;
  }
}

TEST(AgentLimits, CutsOnACharacterBoundaryWithTheirNotes) {
  EnvOverrides env;
  env.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  env.set("VESK_AGENT_MAX_OUTPUT_BYTES", "1024");

  // The limit itself is still allowed; only the 513th byte causes a cut.
  auto exact = truncate_agent_input(std::string(512, 'a'));
  EXPECT_FALSE(exact.cut);
  EXPECT_EQ(exact.text, std::string(512, 'a'));

  auto over = truncate_agent_input(std::string(513, 'a'));
  EXPECT_TRUE(over.cut);
  EXPECT_EQ(over.text, std::string(512, 'a') + "\n\n[input truncated by runtime safety limit]");
  // The note comes on top of the limit: 512 kept bytes plus two newlines and 41 characters make
  // 555.
  EXPECT_EQ(over.text.size(), 512u + 43u);

  // A three-byte character at offset 510 straddles the limit and is left out whole.
  std::string straddling = std::string(510, 'a') + "\xE2\x82\xAC" + "tail";
  // The character takes bytes 510 to 512, but the last byte that may stay is 511, so the cut moves
  // back to 510.
  auto cut = truncate_agent_input(straddling);
  EXPECT_TRUE(cut.cut);
  EXPECT_EQ(cut.text, std::string(510, 'a') + std::string(kInputTruncationNote));

  // Ending exactly on the limit keeps the whole character.
  std::string fits = std::string(509, 'a') + "\xE2\x82\xAC" + "tail";
  EXPECT_EQ(truncate_agent_input(fits).text,
            std::string(509, 'a') + "\xE2\x82\xAC" + std::string(kInputTruncationNote));

  auto out = truncate_agent_output(std::string(1025, 'b'));
  EXPECT_TRUE(out.cut);
  EXPECT_EQ(out.text, std::string(1024, 'b') + "\n\n[output truncated by runtime safety limit]");
  EXPECT_EQ(kOutputTruncationNote.size(), 44u);
}

class RunSlotTest : public ::testing::Test {
 protected:
  TempHome home;
  // Made from home, so home has to stay declared above it.
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  std::uint64_t count() { return **state->active_agent_runs.lock(); }
};

// A cap of 0 is treated as 1: one run gets in and the refusal names cap 1. The guard from the
// first pass ends with its loop body, otherwise the second pass could not get a slot.
TEST_F(RunSlotTest, CapAndGivingBack) {
  for (const char* cap : {"0", "1"}) {
    EnvOverrides env;
    env.set("VESK_AGENT_MAX_CONCURRENT_RUNS", cap);
    auto first = acquire_agent_run_guard(*state);
    ASSERT_TRUE(first) << cap;
    auto second = acquire_agent_run_guard(*state);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().message,
              "AGENT_CONCURRENCY_LIMIT: 1 active runs (cap 1). Wait for completion and retry.");
    // A refused attempt must not raise the counter.
    EXPECT_EQ(count(), 1u);
  }
  EXPECT_EQ(count(), 0u);

  EnvOverrides env;
  env.unset("VESK_AGENT_MAX_CONCURRENT_RUNS");
  {
    // With the variable unset, two runs fit and the third is refused.
    auto a = acquire_agent_run_guard(*state);
    auto b = acquire_agent_run_guard(*state);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(count(), 2u);
    EXPECT_FALSE(acquire_agent_run_guard(*state));
    auto moved = std::move(*a);  // a moved guard gives its slot back once
  }
  EXPECT_EQ(count(), 0u);
  { AgentRunGuard stray(*state); }  // a slot given back at 0 leaves 0
  EXPECT_EQ(count(), 0u);
}

TEST_F(RunSlotTest, BrokenCounter) {
  auto held = acquire_agent_run_guard(*state);
  ASSERT_TRUE(held);
  // Poisoned only after a guard is held, so that both taking and giving back are tried on the
  // broken counter.
  state->active_agent_runs.poison();
  auto refused = acquire_agent_run_guard(*state);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "Agent runtime lock unavailable");
  // Giving back on a broken counter leaves it as it is and reports nothing.
  { auto gone = std::move(*held); }
}

class AgentRunListTest : public ::testing::Test {
 protected:
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};

  // The state starts locked, and listing is refused until this flag is cleared.
  void SetUp() override { **state->locked.lock() = false; }

  // Start times rise with the row number, so the highest number is the newest: run-249 starts at
  // 1249 and ends at 2249. A failed ASSERT leaves only this helper, not the test that called it.
  void insert(int n) {
    auto db = open_db(state->db_path);
    ASSERT_TRUE(db);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(
          db->run("INSERT INTO agent_runs (id, agent_id, chat_id, input, output, status, "
                  "started_at, ended_at) VALUES (?1, 'a', NULL, 'in', 'out', "
                  "'completed', ?2, ?3)",
                  "run-" + std::to_string(i), static_cast<std::int64_t>(1000 + i),
                  static_cast<std::int64_t>(2000 + i)));
    }
  }
  // Two layers are unwrapped: the outer one must be present, and the inner one holds either JSON
  // text or an error.
  Json list(const std::string& args) {
    auto reply = command_router(*state, events, "list_agent_runs", Json::parse(args));
    EXPECT_TRUE(reply && *reply) << (reply && !*reply ? reply->error() : "");
    return Json::parse(**reply);
  }
};

TEST_F(AgentRunListTest, LimitsAndOrder) {
  EXPECT_EQ(list("{}"), Json::array());
  // More rows than the largest page of 200, so that the upper bound shows.
  insert(250);
  struct Case {
    const char* args;
    std::size_t rows;
  };
  // A missing or null limit means 20; numbers are held between 1 and 200, so 0 and -5 both give
  // one row.
  for (const Case& c :
       {Case{"{}", 20}, Case{R"({"limit":null})", 20}, Case{R"({"limit":0})", 1},
        Case{R"({"limit":-5})", 1}, Case{R"({"limit":7})", 7}, Case{R"({"limit":1000})", 200}}) {
    EXPECT_EQ(list(c.args).size(), c.rows) << c.args;
  }
  auto newest = list(R"({"limit":2})");
  EXPECT_EQ(newest[0]["id"], "run-249");
  EXPECT_EQ(newest[1]["id"], "run-248");
  // Comparing the dumped text also fixes the key names and their order, which a comparison by key
  // would not.
  EXPECT_EQ(newest[0].dump(),
            R"({"id":"run-249","agentId":"a","chatId":null,"input":"in","output":"out",)"
            R"("status":"completed","startedAt":1249,"endedAt":2249})");
}

TEST_F(AgentRunListTest, NullColumnsAndBadRows) {
  auto db = open_db(state->db_path);
  ASSERT_TRUE(db);
  ASSERT_TRUE(
      db->run("INSERT INTO agent_runs (id, agent_id, chat_id, input, output, status, started_at, "
              "ended_at) VALUES ('bg', 'main', NULL, 'x', NULL, 'started', 5, NULL)"));
  auto rows = list("{}");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0]["output"].is_null());
  EXPECT_TRUE(rows[0]["endedAt"].is_null());
  EXPECT_EQ(rows[0]["status"], "started");

  // A column that does not hold its type fails the whole call, with no partial list.
  ASSERT_TRUE(
      db->run("INSERT INTO agent_runs (id, agent_id, chat_id, input, output, status, started_at, "
              "ended_at) VALUES ('odd', 'a', NULL, 'x', NULL, 'completed', 'soon', NULL)"));
  auto reply = command_router(*state, events, "list_agent_runs", Json::parse("{}"));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(*reply);

  **state->locked.lock() = true;
  // The bad row is still in the table, so this message shows that the lock refusal comes ahead of
  // the row error.
  reply = command_router(*state, events, "list_agent_runs", Json::parse("{}"));
  EXPECT_EQ(reply->error(), "App is locked");
}

}  // namespace
}  // namespace vesk
