#pragma once
// RSS and Atom feeds, read with a plain tag scanner and merged newest first.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "lib/records.h"

namespace vesk {

struct RssEntry {
  std::string title;
  std::string link;
  std::string pub_date;
  std::string summary;
  std::string source;
};
inline constexpr auto fields_of(const RssEntry*) {
  return std::tuple{field("title", &RssEntry::title), field("link", &RssEntry::link),
                    field("pub_date", &RssEntry::pub_date), field("summary", &RssEntry::summary),
                    field("source", &RssEntry::source)};
}

inline constexpr std::size_t kMaxRssEntries = 50;
inline constexpr std::size_t kSummaryBytes = 200;
inline constexpr std::chrono::milliseconds kFeedTimeout{10000};
inline constexpr std::size_t kMaxFeedBytes = 5 * 1024 * 1024;

// One call takes at most this long, whatever `urls` holds: two feed limits, as sixteen
// feeds that never answer take eight at a time.
inline constexpr std::chrono::milliseconds kRssCallTime = 2 * kFeedTimeout;
// A feed's items past this many are not read: no real feed comes near it, and a body of
// nothing but "<item" would cost a million entries.
inline constexpr std::size_t kMaxFeedItems = 1000;

// Never fails: a feed that cannot be fetched is skipped, and so is one whose fetch could
// not begin within the call's time. Only the 50 newest entries are ever held.
std::vector<RssEntry> fetch_rss(const std::vector<std::string>& urls);

// The entries of one feed body, in document order, at most `max_items`.
std::vector<RssEntry> parse_feed(std::string_view body, const std::string& source,
                                 std::size_t max_items = kMaxFeedItems);

// Sorts newest first by `pub_date`, undated last (stable).
void sort_by_date(std::vector<RssEntry>& entries);

std::optional<std::string> extract_tag(std::string_view fragment, std::string_view tag);
std::optional<std::string> extract_attr(std::string_view fragment, std::string_view tag,
                                        std::string_view attr);
std::string strip_html(std::string_view text);
// strip_html, then cut to 200 bytes at a character boundary with "..." after a cut.
std::string summarize(std::string_view text);

}  // namespace vesk
