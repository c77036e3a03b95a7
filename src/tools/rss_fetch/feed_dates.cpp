/*
 * Turns the date text of a feed entry into seconds since the Unix epoch plus nanoseconds.
 * parse_feed_date trims the text and tries the RFC 2822 reader, then the RFC 3339 one. Each reader
 * moves a Cursor over the text from left to right, and the first field that does not fit ends the
 * attempt with nullopt. Fields that pass go to make_instant, which checks them against the
 * calendar and the clock and takes off the zone offset.
 */
#include "tools/rss_fetch/feed_dates.h"

#include <date/date.h>

#include <array>
#include <cctype>
#include <string>

#include "base/text.h"

namespace vesk {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A reading position in a text that it does not own, so the text must outlive it. At the end peek
// gives '\0', which matches no character the parsers look for, so they need not test for the end
// before each step.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool done() const { return pos_ >= text_.size(); }
  char peek() const { return done() ? '\0' : text_[pos_]; }
  // True if at least one blank was passed; the parsers test this where a gap is required and
  // ignore it where it is optional.
  bool skip_space() {
    std::size_t start = pos_;
    while (!done() && (peek() == ' ' || peek() == '\t' || peek() == '\r' || peek() == '\n')) ++pos_;
    return pos_ > start;
  }
  bool eat(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `min` to `max` digits.
  std::optional<int> number(std::size_t min, std::size_t max, std::size_t* count = nullptr) {
    std::size_t start = pos_;
    int value = 0;
    while (!done() && is_digit(peek()) && pos_ - start < max)
      value = value * 10 + (text_[pos_++] - '0');
    std::size_t n = pos_ - start;
    // A run longer than `max` fails as a whole instead of being split: number(1, 2) on "2024"
    // gives nullopt, not 20. The position goes back to where it was.
    if (n < min || (!done() && is_digit(peek()))) {
      pos_ = start;
      return std::nullopt;
    }
    if (count) *count = n;
    return value;
  }
  // May be empty, which then matches no weekday, month or zone name.
  std::string_view word() {
    std::size_t start = pos_;
    while (!done() && std::isalpha(static_cast<unsigned char>(peek()))) ++pos_;
    return text_.substr(start, pos_ - start);
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

std::optional<FeedInstant> make_instant(int year, int month, int day, int hour, int minute,
                                        int second, std::int32_t nanos, int offset_minutes) {
  date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                           date::day{static_cast<unsigned>(day)}};
  // ok() refuses days the month lacks, such as 30 February, and must come before the conversion to
  // days. Second 60 is let through for leap seconds and counts as the first second of the next
  // minute.
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  auto days = date::sys_days(ymd).time_since_epoch().count();
  // Local time minus its offset is UTC: 12:00 at +0200 has an offset of 120 minutes, so 7200
  // seconds come off and 10:00 remains. The sum is 64-bit because dates after 2038 pass 32 bits.
  std::int64_t seconds = static_cast<std::int64_t>(days) * 86400 + hour * 3600 + minute * 60 +
                         second - static_cast<std::int64_t>(offset_minutes) * 60;
  return FeedInstant{seconds, nanos};
}

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};

// The offset in minutes east of UTC, so EST gives -300; nullopt for an unknown name and for "J".
std::optional<int> zone_offset(std::string_view name) {
  struct Zone {
    std::string_view name;
    int hours;
  };
  static constexpr Zone kZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},
                                    {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                    {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
  for (const auto& z : kZones)
    if (iequals(name, z.name)) return z.hours * 60;
  // The other military letters carry no reliable meaning: read as UTC, as the standard says.
  if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0])) && !iequals(name, "j"))
    return 0;
  return std::nullopt;
}

}  // namespace

std::optional<FeedInstant> parse_rfc2822(std::string_view text) {
  Cursor c(text);
  c.skip_space();
  // The weekday may be absent, but one that is given must be a known short name with a comma after
  // it. It is not compared with the date.
  if (std::isalpha(static_cast<unsigned char>(c.peek()))) {
    auto weekday = c.word();
    bool known = false;
    for (auto w : kWeekdays) known = known || iequals(weekday, w);
    if (!known) return std::nullopt;
    c.skip_space();
    if (!c.eat(',')) return std::nullopt;
    c.skip_space();
  }
  auto day = c.number(1, 2);
  if (!day || !c.skip_space()) return std::nullopt;
  auto month_name = c.word();
  // Stays 0 when no name matches, which the check after the loop takes as failure.
  int month = 0;
  for (std::size_t i = 0; i < kMonths.size(); ++i)
    if (iequals(month_name, kMonths[i])) month = static_cast<int>(i) + 1;
  if (!month || !c.skip_space()) return std::nullopt;
  std::size_t year_digits = 0;
  auto year = c.number(2, 4, &year_digits);
  if (!year || !c.skip_space()) return std::nullopt;
  // Obsolete short years: 00-49 are 2000-2049, 50-99 are 1950-1999, three digits add 1900.
  if (year_digits == 2) *year += *year < 50 ? 2000 : 1900;
  // The number of digits decides, not the value: "103" becomes 2003, while "0103" stays 103.
  if (year_digits == 3) *year += 1900;
  auto hour = c.number(2, 2);
  if (!hour || !c.eat(':')) return std::nullopt;
  auto minute = c.number(2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  if (c.eat(':')) {
    auto s = c.number(2, 2);
    if (!s) return std::nullopt;
    second = *s;
  }
  if (!c.skip_space()) return std::nullopt;
  int offset = 0;
  if (c.peek() == '+' || c.peek() == '-') {
    bool negative = c.peek() == '-';
    c.eat(c.peek());
    auto hhmm = c.number(4, 4);
    if (!hhmm || *hhmm % 100 > 59) return std::nullopt;
    // The four digits were read as one number: "0530" is 530, so 5 * 60 + 30 = 330 minutes.
    offset = (*hhmm / 100) * 60 + *hhmm % 100;
    if (negative) offset = -offset;
  } else {
    auto z = zone_offset(c.word());
    if (!z) return std::nullopt;
    offset = *z;
  }
  c.skip_space();
  // Text left after the zone, even a remark such as "(EST)", refuses the date.
  if (!c.done()) return std::nullopt;
  return make_instant(*year, month, *day, *hour, *minute, second, 0, offset);
}

std::optional<FeedInstant> parse_rfc3339(std::string_view text) {
  Cursor c(text);
  auto year = c.number(4, 4);
  if (!year || !c.eat('-')) return std::nullopt;
  auto month = c.number(2, 2);
  if (!month || *month < 1 || *month > 12 || !c.eat('-')) return std::nullopt;
  auto day = c.number(2, 2);
  if (!day) return std::nullopt;
  if (!(c.eat('T') || c.eat('t') || c.eat(' '))) return std::nullopt;
  auto hour = c.number(2, 2);
  if (!hour || !c.eat(':')) return std::nullopt;
  auto minute = c.number(2, 2);
  if (!minute || !c.eat(':')) return std::nullopt;
  auto second = c.number(2, 2);
  if (!second) return std::nullopt;
  std::int32_t nanos = 0;
  if (c.eat('.')) {
    int digits = 0;
    if (!is_digit(c.peek())) return std::nullopt;
    while (is_digit(c.peek())) {
      char d = c.peek();
      c.eat(d);
      // Digits past the ninth are read but dropped, which also keeps the value within 32 bits.
      if (digits < 9) nanos = nanos * 10 + (d - '0');
      ++digits;
    }
    // Scales a short fraction up to nanoseconds: ".25" gives 25, then seven more zeros make
    // 250000000.
    for (; digits < 9; ++digits) nanos *= 10;
  }
  int offset = 0;
  if (c.eat('Z') || c.eat('z')) {
    offset = 0;
  } else if (c.peek() == '+' || c.peek() == '-') {
    bool negative = c.peek() == '-';
    c.eat(c.peek());
    auto oh = c.number(2, 2);
    if (!oh || *oh > 23 || !c.eat(':')) return std::nullopt;
    auto om = c.number(2, 2);
    if (!om || *om > 59) return std::nullopt;
    offset = *oh * 60 + *om;
    if (negative) offset = -offset;
  } else {
    // A time without a zone names no single instant, so it is refused rather than taken as UTC.
    return std::nullopt;
  }
  if (!c.done()) return std::nullopt;
  return make_instant(*year, *month, *day, *hour, *minute, *second, nanos, offset);
}

std::optional<FeedInstant> parse_feed_date(std::string_view text) {
  text = trim(text);
  if (text.empty()) return std::nullopt;
  // The two forms do not compete: the four-digit year that opens an RFC 3339 date already fails as
  // the one- or two-digit day expected here.
  if (auto t = parse_rfc2822(text)) return t;
  return parse_rfc3339(text);
}

}  // namespace vesk
