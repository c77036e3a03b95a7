#pragma once
// The date texts of feeds: RFC 2822 (RSS) and RFC 3339 (Atom), read into instants.

#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vesk {

struct FeedInstant {
  std::int64_t seconds = 0;  // since the Unix epoch, UTC
  std::int32_t nanos = 0;
  auto operator<=>(const FeedInstant&) const = default;
};

// Also the obsolete forms: zone names (UT, GMT, EST ... PDT, military letters), two- and
// three-digit years, no seconds, no weekday.
std::optional<FeedInstant> parse_rfc2822(std::string_view text);
std::optional<FeedInstant> parse_rfc3339(std::string_view text);

// RFC 2822, else RFC 3339, of the trimmed text.
std::optional<FeedInstant> parse_feed_date(std::string_view text);

}  // namespace vesk
