// The feed scanner and the feed date parsers on arbitrary text.

#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "tools/rss_fetch/feed_dates.h"
#include "tools/rss_fetch/rss_fetch.h"

using namespace vesk;

// Aborts when parsing yields too many entries or an overlong summary; later results are dropped,
// so those calls can fail only by crashing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto entries = parse_feed(text, "https://feed.test/rss");
  if (entries.size() > kMaxRssEntries) std::abort();
  for (const auto& e : entries)
    if (e.summary.size() > kSummaryBytes + 3) std::abort();
  // The calls after this sort take the raw input itself, so they run even when it yields no
  // entries.
  sort_by_date(entries);
  (void)parse_rfc2822(text);
  (void)parse_rfc3339(text);
  (void)parse_feed_date(text);
  (void)summarize(text);
  return 0;
}
