/*
 * Checks which URLs open_external_url accepts, what text reaches the fake `open`, and that the
 * call returns while that program is still running. Since the program can outlive the call,
 * recorded calls are read after the fakes have gone idle.
 */
#include "tools/links/links.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/fake_bin.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

TEST(OpenExternalUrl, UrlTable) {
  testing::FakeBin bin;
  bin.add_recording("open");
  testing::FakePath path(bin);
  struct Case {
    const char* url;
    std::optional<std::string> opened;  // none: refused
  };
  const Case cases[] = {
      {"https://example.org/a?b=c", "https://example.org/a?b=c"},
      {"  http://example.org/\t\n", "http://example.org/"},
      {"http://", "http://"},
      {"HTTPS://example.org", std::nullopt},
      {"Http://example.org", std::nullopt},
      {"ftp://example.org", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-a Terminal", std::nullopt},
      {"https://example.org/a b", std::nullopt},
      {"https://example.org/\x1b[2J", std::nullopt},
      {"https://example.org/\x7f", std::nullopt},
      {"https://example.org/\xc2\x85x", std::nullopt},
      {"https://example.org/\xe3\x80\x80x", std::nullopt},
  };
  std::vector<std::vector<std::string>> want_calls;
  for (const auto& c : cases) {
    auto r = open_external_url(c.url);
    if (c.opened) {
      ASSERT_TRUE(r) << c.url << ": " << r.error().message;
      EXPECT_TRUE(*r);
      // Refused URLs add nothing here, so the final comparison also shows that they started no
      // program.
      want_calls.push_back({*c.opened});
    } else {
      ASSERT_FALSE(r) << c.url;
      EXPECT_EQ(r.error().message, "Only http(s) URLs are allowed") << c.url;
    }
  }
  // `open` is not waited for: the started fakes record their calls by their end.
  ASSERT_TRUE(bin.wait_until_idle());
  auto calls = bin.calls("open");
  // The fakes run side by side and may record in any order.
  std::sort(calls.begin(), calls.end());
  std::sort(want_calls.begin(), want_calls.end());
  EXPECT_EQ(calls, want_calls);
}

TEST(OpenExternalUrl, DoesNotWaitAndReportsStartErrors) {
  testing::FakeBin bin;
  bin.add("open", bin.held_until_released());
  testing::FakePath path(bin);
  ASSERT_TRUE(open_external_url("https://example.org"));
  // The fake cannot end before release(), so finding it alive here shows that the call did not
  // wait.
  EXPECT_TRUE(bin.running());
  bin.release();
  EXPECT_TRUE(bin.wait_until_idle());

  testing::FakeBin none;
  testing::FakePath empty(none, "");
  // A failed start is still reported, although the program's end is not awaited.
  auto r = open_external_url("https://example.org");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, ErrorKind::Io);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace vesk
