/*
 * Checks parse_strict_json from both sides: texts it must accept with the same value as the plain
 * parser, and texts it must refuse with a given kind and message. A table covers the default
 * rules, the next test looks at the partial outline that a refusal carries, and the last one
 * changes the repeated-key rule and the depth limit through StrictJsonOptions.
 */
#include "base/strict_json.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

// The brackets are the levels and the inner value adds none: nested(2) is `[[1]]`. That is why
// nested(64) passes a limit of 64 and nested(65) does not.
std::string nested(std::size_t levels, std::string_view inner = "1") {
  return std::string(levels, '[') + std::string(inner) + std::string(levels, ']');
}

TEST(StrictJson, RefusesRepeatedKeysAndTooDeepValuesButReadsEverythingElse) {
  using K = JsonFault::Kind;
  // A row without a fault is compared with the plain parser's value, and its fault_text stays
  // unused.
  struct Case {
    const char* name;
    std::string text;
    std::optional<K> fault;  // nullopt: accepted
    std::string fault_text = "";
  } cases[] = {
      {"object", R"({"cmd":"app_status","args":{"a":[1,2.5,"x",true,null]}})", {}},
      {"scalar", "  42 ", {}},
      {"64 levels", nested(64), {}},
      {"65 levels", nested(65), K::TooDeep, "nesting deeper than 64 levels"},
      {"100,000 levels", nested(100000), K::TooDeep, "nesting deeper than 64 levels"},
      {"deep objects",
       [] {
         std::string s;
         // Each `a` sits in an object of its own, so the 70 equal keys are no repeat and depth is
         // the one thing to refuse.
         for (int i = 0; i < 70; ++i) s += R"({"a":)";
         s += "1";
         return s + std::string(70, '}');
       }(),
       K::TooDeep, "nesting deeper than 64 levels"},
      {"repeated top key", R"({"cmd":"app_status","cmd":"wipe_local_data"})", K::RepeatedKey,
       "repeated key `cmd`"},
      {"repeated inner key", R"({"args":{"pin":"1","pin":"2"}})", K::RepeatedKey,
       "repeated key `pin`"},
      {"same key in two objects", R"([{"a":1},{"a":2}])", {}},
      {"syntax", R"({"a":1,)", K::Syntax, "invalid JSON"},
      {"syntax after a repeat", R"({"a":1,"a":2,)", K::Syntax, "invalid JSON"},
      {"syntax after deep", nested(100) + ",", K::Syntax, "invalid JSON"},
      {"trailing text", "{} {}", K::Syntax, "invalid JSON"},
      {"empty", "", K::Syntax, "invalid JSON"},
  };
  for (const auto& c : cases) {
    // Where a text breaks two rules, the table expects the syntax fault to win, even if the repeat
    // or the depth came earlier in the text. The parser must therefore read on to the end before
    // it settles on a kind.
    auto parsed = parse_strict_json(c.text);
    if (!c.fault) {
      ASSERT_TRUE(parsed) << c.name << ": " << parsed.error().text;
      EXPECT_EQ(*parsed, Json::parse(c.text)) << c.name;
      continue;
    }
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_EQ(parsed.error().kind, *c.fault) << c.name;
    EXPECT_EQ(parsed.error().text, c.fault_text) << c.name;
  }
}

TEST(StrictJson, TheOutlineOfARefusedTextStillNamesItsCommand) {
  // `cmd` stands after the deep value, so it can be in the outline only if reading went on past
  // the point of refusal.
  auto parsed = parse_strict_json(R"({"args":)" + nested(100000) + R"(,"cmd":"list_chats"})");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().outline["cmd"], "list_chats");
  // What lies below the limit is left out, so the outline is shallow and cheap to keep.
  const Json* at = &parsed.error().outline;
  // Starts at 1 for the outer object and gains one for each array walked, including the last,
  // where an empty array ends the walk. With 63 arrays kept below the object this gives 1 + 63 =
  // 64.
  std::size_t depth = 1;
  for (at = &(*at)["args"]; at && at->is_array(); ++depth) at = at->empty() ? nullptr : &(*at)[0];
  EXPECT_EQ(depth, 64u);
}

TEST(StrictJson, ARuleCanKeepTheLastOfSomeRepeatedKeys) {
  StrictJsonOptions options;
  // Returning true refuses the repeat, false keeps the last value. Depth 1 is the outermost
  // object, so an `id` further in may repeat.
  options.refuse_repeated = [](std::size_t depth, std::string_view key) {
    return depth == 1 && key == "id";
  };
  auto kept = parse_strict_json(R"({"x":1,"id":"a","x":2,"inner":{"id":1,"id":2}})", options);
  ASSERT_TRUE(kept);
  // `x` keeps its first place but takes its last value, and the inner `id` at depth 2 becomes 2.
  EXPECT_EQ(kept->dump(), R"({"x":2,"id":"a","inner":{"id":2}})");
  auto refused = parse_strict_json(R"({"id":"a","id":"b"})", options);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, JsonFault::Kind::RepeatedKey);
  // The limit counts containers: `[[1]]` has two and passes, `[[[1]]]` has three.
  options.depth_limit = 2;
  EXPECT_TRUE(parse_strict_json("[[1]]", options));
  EXPECT_FALSE(parse_strict_json("[[[1]]]", options));
}

}  // namespace
}  // namespace vesk
