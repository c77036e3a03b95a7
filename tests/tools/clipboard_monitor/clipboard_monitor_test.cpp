/*
 * Puts a fake pbpaste on PATH and checks that clipboard_read keeps its text, repairs invalid
 * UTF-8, and gives null when the program fails or is absent.
 */
#include "tools/clipboard_monitor/clipboard_monitor.h"

#include <gtest/gtest.h>

#include "support/fake_bin.h"

namespace vesk {
namespace {

TEST(Clipboard, TextUnchangedOrNull) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<std::string> want;
  };
  // Octal 377 is the byte 0xFF, which is not valid UTF-8 and becomes U+FFFD, encoded as EF BF BD.
  const Case cases[] = {
      {"text", "printf 'hello'", "hello"},
      {"trailing line break kept", "printf 'two\\nlines\\n'", "two\nlines\n"},
      {"empty clipboard", "exit 0", ""},
      {"invalid bytes replaced", "printf 'a\\377b'",
       "a\xEF\xBF\xBD"
       "b"},
      {"unsuccessful exit", "printf 'partial'; exit 1", std::nullopt},
  };
  for (const auto& c : cases) {
    testing::FakeBin bin;
    bin.add_recording("pbpaste", c.body);
    testing::FakePath path(bin);
    EXPECT_EQ(clipboard_read().value(), c.want) << c.name;
    // One call with an empty argument list.
    EXPECT_EQ(bin.calls("pbpaste"), (std::vector<std::vector<std::string>>{{}})) << c.name;
  }
  testing::FakeBin none;
  testing::FakePath path(none, "");
  EXPECT_EQ(clipboard_read().value(), std::nullopt);
}

}  // namespace
}  // namespace vesk
