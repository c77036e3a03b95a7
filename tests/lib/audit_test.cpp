/*
 * Tests the hash-chained audit log: appending entries, verifying the chain, reading its tail and
 * checking line lengths. An entry's prevHash repeats the entryHash of the entry before it, and the
 * first entry uses kAuditAnchor instead. The usual path is to build a valid log with append_audit,
 * damage or rewrite the file at audit_log_path, and then see what the verifier reports or which
 * entry the next append links to. Direct edits of the file are seen by the next library call, with
 * no reload step between them.
 */
#include "lib/audit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lib/vault.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using testing::TempHome;

class AuditTest : public ::testing::Test {
 protected:
  // Must stand before `state`, which is built from it: members are made in the order declared and
  // destroyed in reverse, so the folder outlives the state that points into it.
  TempHome home;
  std::unique_ptr<AppState> state = testing::make_state(home);

  // Binary mode keeps carriage returns and broken UTF-8 as they are on disk. An empty file gives
  // an empty string.
  std::string log() {
    std::ifstream in(state->audit_log_path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Replaces the whole log. The stream is a temporary that closes at the end of the statement, so
  // the text is in the file before the next library call reads it.
  void set_log(const std::string& text) {
    std::ofstream(state->audit_log_path, std::ios::binary | std::ios::trunc) << text;
  }
  // Splits on the line feed alone: blank lines stay as empty strings, a carriage return stays on
  // its line, and a last line without a line feed still counts.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::istringstream in(log());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Returns void because ASSERT_TRUE needs that. A failed append ends this helper but not the test
  // that called it.
  void append(const char* event, const nlohmann::json& payload = nlohmann::json::object()) {
    auto r = append_audit(*state, event, payload);
    ASSERT_TRUE(r) << r.error().message;
  }
};

TEST_F(AuditTest, FirstEntryLineFormat) {
  append("unlock", {{"ok", true}});
  auto text = log();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // ordered_json keeps the keys as the line has them. Plain json would sort them, and the key
  // order check below would then pass for whatever order the writer used.
  auto entry = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (auto& [k, v] : entry.items()) keys.push_back(k);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"entryHash", "event", "payloadHash", "prevHash", "ts"}));
  EXPECT_EQ(entry["event"], "unlock");
  EXPECT_EQ(entry["prevHash"], std::string(kAuditAnchor));
  EXPECT_EQ(entry["payloadHash"], hash_text(R"({"ok":true})"));
  auto ts = entry["ts"].get<std::int64_t>();
  // A Unix time in seconds would be about a thousand times too small to pass this bound.
  EXPECT_GT(ts, 1'600'000'000'000);
  // The hashed text is ts, event, payloadHash and prevHash joined by bars. The anchor is spelled
  // out here, so a changed kAuditAnchor fails this check even though the prevHash check above
  // would follow it.
  EXPECT_EQ(entry["entryHash"],
            hash_text(std::to_string(ts) + "|unlock|" + hash_text(R"({"ok":true})") + "|GENESIS"));
  // Compact: the line is exactly what a compact writer gives.
  EXPECT_EQ(text, nlohmann::json::parse(text).dump() + "\n");
}

TEST_F(AuditTest, PayloadTextIsCompactWithSortedKeys) {
  append("send_message", {{"senderId", "s"}, {"chatId", "c"}, {"messageId", "m\u00e9\"\n"}});
  // The payload was given as senderId, chatId, messageId, but the hash is taken over the text with
  // sorted keys. The accented letter stays raw UTF-8 while the quote and the line feed are
  // escaped, so any other escaping gives another hash.
  auto entry = nlohmann::json::parse(lines().at(0));
  EXPECT_EQ(entry["payloadHash"],
            hash_text("{\"chatId\":\"c\",\"messageId\":\"m\u00e9\\\"\\n\",\"senderId\":\"s\"}"));
}

TEST_F(AuditTest, AppendsChainAndVerify) {
  append("lock", {{"locked", true}});
  append("unlock", {{"ok", true}});
  auto l = lines();
  ASSERT_EQ(l.size(), 2u);
  auto first = nlohmann::json::parse(l[0]), second = nlohmann::json::parse(l[1]);
  EXPECT_EQ(second["prevHash"], first["entryHash"]);

  auto report = verify_audit_chain(*state);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->valid);
  EXPECT_EQ(report->total_entries, 2u);
  EXPECT_EQ(report->head_hash, first["entryHash"].get<std::string>());
  EXPECT_EQ(report->tail_hash, second["entryHash"].get<std::string>());
  EXPECT_EQ(report->first_ts, first["ts"].get<std::int64_t>());
  EXPECT_EQ(report->last_ts, second["ts"].get<std::int64_t>());
}

TEST_F(AuditTest, EmptyLogVerifies) {
  auto report = verify_audit_chain(*state);
  ASSERT_TRUE(report);
  // The log file exists but holds nothing. That is a valid chain of zero entries, and the values
  // it lacks are written as null rather than left out.
  EXPECT_EQ(encode(*report).dump(),
            R"({"valid":true,"totalEntries":0,"firstTs":null,"lastTs":null,"headHash":null,)"
            R"("tailHash":null,"issues":[]})");
}

// Builds a valid log of n entries and hands back its lines.
std::vector<std::string> chain_lines(AppState& state, int n) {
  // Appends to what the log already holds and returns every line of it, so the result has n lines
  // just when the log was empty. EXPECT is used because ASSERT cannot stand in a function that
  // returns a value.
  for (int i = 0; i < n; ++i)
    EXPECT_TRUE(append_audit(state, "create_chat", {{"chatId", std::to_string(i)}}));
  std::ifstream in(state.audit_log_path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Puts `end` after the last line too, as the writer does.
std::string join(const std::vector<std::string>& lines, const std::string& end = "\n") {
  std::string out;
  for (const auto& l : lines) out += l + end;
  return out;
}

TEST_F(AuditTest, TamperTable) {
  struct Issue {
    std::uint64_t line;
    std::string code;
  };
  struct Case {
    const char* label;
    // Turns the lines of a valid four-entry log into the file's text.
    std::function<std::string(std::vector<std::string>)> damage;
    std::vector<Issue> issues;
    // Counts lines that parse as entries, including those with a wrong hash; blank and unreadable
    // lines are left out.
    std::uint64_t entries;
  };
  // Leaves the stored entryHash alone, so it no longer fits the changed event.
  auto edit_event = [](std::string line) {
    auto j = nlohmann::json::parse(line);
    j["event"] = "lock";
    return j.dump();
  };
  // The result is still valid JSON, but an entry without all its fields counts as a parse error
  // and not as a hash mismatch.
  auto drop_ts = [](std::string line) {
    auto j = nlohmann::json::parse(line);
    j.erase("ts");
    return j.dump();
  };
  const std::vector<Case> cases = {
      {"untouched", [](auto l) { return join(l); }, {}, 4},
      {"edited event",
       [&](auto l) {
         l[1] = edit_event(l[1]);
         return join(l);
       },
       {{2, "entry_hash_mismatch"}},
       4},
      {"deleted line",
       [](auto l) {
         l.erase(l.begin() + 1);
         return join(l);
       },
       {{2, "prev_hash_mismatch"}},
       3},
      {"not JSON",
       [](auto l) {
         l[1] = "hello";
         return join(l);
       },
       {{2, "parse_error"}, {3, "prev_hash_mismatch"}},
       3},
      {"ts removed",
       [&](auto l) {
         l[1] = drop_ts(l[1]);
         return join(l);
       },
       {{2, "parse_error"}, {3, "prev_hash_mismatch"}},
       3},
      // Found by fuzzing: the reader stopped the process on this line.
      {"number past the range of a double",
       [](auto l) {
         // All five fields are there, so the number alone makes this line unreadable.
         l[1] = R"({"entryHash":"x","event":"e","payloadHash":"p","prevHash":"p","ts":1e3649})";
         return join(l);
       },
       {{2, "parse_error"}, {3, "prev_hash_mismatch"}},
       3},
      {"invalid UTF-8",
       [](auto l) {
         l[2] = "\xff\xfe{}";
         return join(l);
       },
       {{3, "parse_error"}, {4, "prev_hash_mismatch"}},
       3},
      {"blank lines counted",
       [&](auto l) {
         l[2] = edit_event(l[2]);
         return l[0] + "\n" + l[1] + "\n\n  \n" + l[2] + "\n" + l[3] + "\n";
       },
       {{5, "entry_hash_mismatch"}},
       4},
      {"CRLF line ends", [](auto l) { return join(l, "\r\n"); }, {}, 4},
      {"no final line end",
       [](auto l) {
         auto t = join(l);
         t.pop_back();
         return t;
       },
       {},
       4},
      {"both hashes wrong",
       [](auto l) {
         auto j = nlohmann::json::parse(l[1]);
         j["prevHash"] = "x";
         l[1] = j.dump();
         return join(l);
       },
       {{2, "prev_hash_mismatch"}, {2, "entry_hash_mismatch"}},
       4},
  };
  for (const auto& c : cases) {
    // A home for each case, so that every chain starts at the anchor in an empty log.
    TempHome h;
    auto s = testing::make_state(h);
    auto text = c.damage(chain_lines(*s, 4));
    std::ofstream(s->audit_log_path, std::ios::binary | std::ios::trunc) << text;
    auto report = verify_audit_chain(*s);
    // Damage is a finding inside the report. The call itself succeeds for each of these files.
    ASSERT_TRUE(report) << c.label << ": " << report.error().message;
    EXPECT_EQ(report->valid, c.issues.empty()) << c.label;
    EXPECT_EQ(report->total_entries, c.entries) << c.label;
    ASSERT_EQ(report->issues.size(), c.issues.size()) << c.label;
    for (std::size_t i = 0; i < c.issues.size(); ++i) {
      EXPECT_EQ(report->issues[i].line, c.issues[i].line) << c.label;
      EXPECT_EQ(report->issues[i].code, c.issues[i].code) << c.label;
    }
  }
}

TEST_F(AuditTest, IssueDetails) {
  auto l = chain_lines(*state, 2);
  auto j = nlohmann::json::parse(l[1]);
  auto real_prev = j["prevHash"].get<std::string>();
  j["prevHash"] = "abc";
  set_log(l[0] + "\n" + j.dump() + "\n{\n");
  auto report = verify_audit_chain(*state);
  ASSERT_TRUE(report);
  ASSERT_EQ(report->issues.size(), 3u);
  EXPECT_EQ(report->issues[0].detail, "Expected prevHash=" + real_prev + " but found abc");
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(report->issues[1].detail.rfind("Expected entryHash=", 0), 0u);
  EXPECT_NE(report->issues[1].detail.find(" but found " + j["entryHash"].get<std::string>()),
            std::string::npos);
  EXPECT_EQ(report->issues[2].detail.rfind("Invalid JSON audit entry: ", 0), 0u);
}

TEST_F(AuditTest, WriterChainsPastDamagedLines) {
  struct Case {
    const char* label;
    std::string tail;  // what follows the last good entry
  };
  const std::vector<Case> cases = {
      {"not JSON", "garbage\n"},
      {"invalid UTF-8", "{\"entryHash\":\"\xff\"}\n"},
      {"entryHash not a string", "{\"entryHash\":5}\n"},
      {"array", "[1,2]\n"},
      {"blank lines", "\n   \n\r\n"},
      {"no line end", "half a li"},
      {"long garbage line", std::string(40000, 'x') + "\n"},
      // A line no entry can be is passed over unread, however it ends: reading it again at
      // each step of the walk made an append cost the square of its length.
      {"8 MiB last line without its end", std::string(8 << 20, 'x')},
      {"entry-shaped line past the entry size",
       "{\"entryHash\":\"planted\",\"pad\":\"" + std::string(100 * 1024, 'p') + "\"}\n"},
  };
  for (const auto& c : cases) {
    TempHome h;
    auto s = testing::make_state(h);
    auto good = chain_lines(*s, 3);
    std::ofstream(s->audit_log_path, std::ios::binary | std::ios::app) << c.tail;
    // The writer has to walk back over the tail to the last good entry, and after "half a li" it
    // must also start a new line, or the parse of l.back() below would throw.
    auto r = append_audit(*s, "lock", {{"locked", true}});
    ASSERT_TRUE(r) << c.label << ": " << r.error().message;
    std::ifstream in(s->audit_log_path, std::ios::binary);
    std::vector<std::string> l;
    for (std::string x; std::getline(in, x);) l.push_back(x);
    auto last = nlohmann::json::parse(l.back());
    // For the entry-shaped line this also shows that its size rules it out: it is valid JSON with
    // a string entryHash, yet "planted" is not linked to.
    EXPECT_EQ(last["prevHash"], nlohmann::json::parse(good.back())["entryHash"]) << c.label;
    EXPECT_EQ(last["event"], "lock") << c.label;
  }
}

TEST_F(AuditTest, EntryFoundAcrossManyChunks) {
  // Enough entries that the last one sits astride a read boundary at some length.
  std::vector<std::string> l;
  for (int i = 0; i < 200; ++i) {
    append("create_chat", {{"chatId", std::string(static_cast<std::size_t>(i % 97), 'c')}});
    l = lines();
    // At i = 0 the log has one line, and l.size() - 2 would wrap round, so the anchor is taken
    // instead. From then on it is the line before the newest.
    auto prev = i == 0 ? std::string(kAuditAnchor)
                       : nlohmann::json::parse(l[l.size() - 2])["entryHash"].get<std::string>();
    ASSERT_EQ(nlohmann::json::parse(l.back())["prevHash"], prev) << i;
  }
  EXPECT_TRUE(verify_audit_chain(*state)->valid);
}

TEST_F(AuditTest, ReadersSpanManyBlocks) {
  // Past the readers' block size, so some lines straddle a block boundary.
  for (int i = 0; i < 1500; ++i) append("create_chat", {{"chatId", std::to_string(i)}});
  // Guards the premise: 300,000 bytes over 1,500 entries means more than 200 bytes a line. Should
  // entries shrink, the test fails here instead of quietly no longer crossing a block.
  ASSERT_GT(log().size(), 300'000u);
  auto report = verify_audit_chain(*state);
  ASSERT_TRUE(report);
  EXPECT_TRUE(report->valid);
  EXPECT_EQ(report->total_entries, 1500u);
  auto tail = get_audit_tail(*state, 2);
  ASSERT_TRUE(tail);
  auto l = lines();
  EXPECT_EQ(*tail, (std::vector<std::string>{l[1498], l[1499]}));
}

TEST_F(AuditTest, LineLengthCheckRefusesOnlyLinesPastTheEntrySize) {
  // Called for the log it writes; the returned lines are not needed.
  chain_lines(*state, 3);
  EXPECT_TRUE(check_audit_line_lengths(state->audit_log_path));
  // A line of exactly the limit passes, so the line feed is not counted.
  std::ofstream(state->audit_log_path, std::ios::binary | std::ios::app)
      << std::string(kMaxAuditLineBytes, 'x') << "\n";
  EXPECT_TRUE(check_audit_line_lengths(state->audit_log_path));
  // One byte more is refused, even though the line has no end yet.
  std::ofstream(state->audit_log_path, std::ios::binary | std::ios::app)
      << std::string(kMaxAuditLineBytes + 1, 'x');
  auto refused = check_audit_line_lengths(state->audit_log_path);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            "audit.log holds a line longer than 64 KiB: it is no audit log");
}

TEST_F(AuditTest, MissingLineEndIsMendedBeforeTheNextEntry) {
  auto good = chain_lines(*state, 2);
  set_log(good[0] + "\n" + good[1]);  // the last entry lost its line feed
  append("lock", {{"locked", true}});
  auto l = lines();
  ASSERT_EQ(l.size(), 3u);
  // The writer adds the lost line feed in front of its own entry, so the old entry keeps its bytes
  // and its hash.
  EXPECT_EQ(l[1], good[1]);
  auto report = verify_audit_chain(*state);
  EXPECT_TRUE(report->valid);
  EXPECT_EQ(report->total_entries, 3u);
}

TEST_F(AuditTest, Tail) {
  // The tail skips the empty line and the one of spaces, and strips the carriage return from "b",
  // but keeps the spaces around "d". The limit counts what is left, so 4 already gives everything,
  // oldest first. The lines need not be JSON.
  set_log("a\n\n  \nb\r\nc\n d \n");
  struct Case {
    std::uint64_t limit;
    std::vector<std::string> lines;
  };
  for (const auto& c : std::vector<Case>{{0, {}},
                                         {1, {" d "}},
                                         {2, {"c", " d "}},
                                         {4, {"a", "b", "c", " d "}},
                                         {100, {"a", "b", "c", " d "}}}) {
    auto tail = get_audit_tail(*state, c.limit);
    ASSERT_TRUE(tail);
    EXPECT_EQ(*tail, c.lines) << c.limit;
  }
}

TEST_F(AuditTest, MissingLogFailsEveryOperation) {
  std::filesystem::remove(state->audit_log_path);
  auto r = append_audit(*state, "lock", {{"locked", true}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
  EXPECT_FALSE(std::filesystem::exists(state->audit_log_path)) << "the writer never creates it";
  // Reading and verifying fail with the writer's message, so a missing log is told apart from an
  // empty one, which verifies.
  EXPECT_EQ(get_audit_tail(*state, 5).error().message, r.error().message);
  EXPECT_EQ(verify_audit_chain(*state).error().message, r.error().message);
}

}  // namespace
}  // namespace vesk
