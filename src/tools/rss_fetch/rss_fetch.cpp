#include "tools/rss_fetch/rss_fetch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/text.h"
#include "platform/http.h"
#include "tools/rss_fetch/feed_dates.h"

namespace vesk {
namespace {

constexpr std::size_t kMaxFeedsAtOnce = 8;

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

// Calls `each` with the pieces after each `open` ("<item"), each cut at its first `close`
// ("</item>"), at most `most` of them; gives how many there were.
template <class F>
std::size_t for_each_piece(std::string_view body, std::string_view open, std::string_view close,
                           std::size_t most, F&& each) {
  std::size_t seen = 0;
  std::size_t at = body.find(open);
  while (at != std::string_view::npos && seen < most) {
    std::size_t start = at + open.size();
    std::size_t next = body.find(open, start);
    std::string_view piece =
        body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    if (auto end = piece.find(close); end != std::string_view::npos) piece = piece.substr(0, end);
    each(piece);
    ++seen;
    at = next;
  }
  return seen;
}

std::string first_of(std::optional<std::string> a, std::optional<std::string> b = std::nullopt) {
  if (a) return std::move(*a);
  if (b) return std::move(*b);
  return {};
}

bool is_web_url(std::string_view url) {
  auto starts = [&](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

std::optional<std::string> fetch_body(const std::string& url, std::chrono::milliseconds limit) {
  // Only web addresses: libcurl would also read file:// and a dozen other schemes.
  if (!is_web_url(url)) return std::nullopt;
  HttpRequest request;
  request.url = url;
  request.timeout = limit;
  std::string body;
  // A feed is small; a body past the cap is cut there instead of filling memory.
  auto status = http_stream(request, [&](std::string_view chunk) {
    body.append(chunk.substr(0, kMaxFeedBytes - body.size()));
    return body.size() < kMaxFeedBytes;
  });
  if (!status) return std::nullopt;
  return utf8_lossy(body);
}

}  // namespace

std::optional<std::string> extract_tag(std::string_view fragment, std::string_view tag) {
  std::string open = "<" + std::string(tag);
  auto at = fragment.find(open);
  if (at == std::string_view::npos) return std::nullopt;
  auto gt = fragment.find('>', at);
  if (gt == std::string_view::npos) return std::nullopt;
  std::string_view after = fragment.substr(gt + 1);
  auto end = after.find("</" + std::string(tag) + ">");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view content = trim(after.substr(0, end));
  constexpr std::string_view cdata = "<![CDATA[";
  if (content.starts_with(cdata)) {
    std::string_view rest = content.substr(cdata.size());
    if (!rest.ends_with("]]>")) return std::nullopt;
    return std::string(rest.substr(0, rest.size() - 3));
  }
  return std::string(content);
}

std::optional<std::string> extract_attr(std::string_view fragment, std::string_view tag,
                                        std::string_view attr) {
  auto at = fragment.find("<" + std::string(tag));
  if (at == std::string_view::npos) return std::nullopt;
  auto gt = fragment.find('>', at);
  if (gt == std::string_view::npos) return std::nullopt;
  std::string_view tag_text = fragment.substr(at, gt - at);
  std::string needle = std::string(attr) + "=\"";
  auto a = tag_text.find(needle);
  if (a == std::string_view::npos) return std::nullopt;
  std::string_view rest = tag_text.substr(a + needle.size());
  auto q = rest.find('"');
  if (q == std::string_view::npos) return std::nullopt;
  return std::string(rest.substr(0, q));
}

std::string strip_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool in_tag = false;
  for (char c : text) {
    if (c == '<') {
      in_tag = true;
    } else if (c == '>') {
      in_tag = false;
    } else if (!in_tag) {
      out.push_back(c);
    }
  }
  replace_all(out, "&amp;", "&");
  replace_all(out, "&lt;", "<");
  replace_all(out, "&gt;", ">");
  replace_all(out, "&quot;", "\"");
  replace_all(out, "&#39;", "'");
  return out;
}

std::string summarize(std::string_view text) {
  std::string plain = strip_html(text);
  if (plain.size() <= kSummaryBytes) return plain;
  return std::string(utf8_prefix(plain, kSummaryBytes)) + "...";
}

std::vector<RssEntry> parse_feed(std::string_view body, const std::string& source,
                                 std::size_t max_items) {
  std::vector<RssEntry> entries;
  for_each_piece(body, "<item", "</item>", max_items, [&](std::string_view item) {
    entries.push_back(
        {first_of(extract_tag(item, "title")),
         first_of(extract_tag(item, "link"), extract_attr(item, "link", "href")),
         first_of(extract_tag(item, "pubDate"), extract_tag(item, "published")),
         summarize(first_of(extract_tag(item, "description"), extract_tag(item, "summary"))),
         source});
  });
  if (!entries.empty()) return entries;
  for_each_piece(body, "<entry", "</entry>", max_items, [&](std::string_view entry) {
    entries.push_back(
        {first_of(extract_tag(entry, "title")), first_of(extract_attr(entry, "link", "href")),
         first_of(extract_tag(entry, "published"), extract_tag(entry, "updated")),
         summarize(first_of(extract_tag(entry, "summary"), extract_tag(entry, "content"))),
         source});
  });
  return entries;
}

namespace {

// An entry with its date read once and its place in the merged list (feed, then item), so
// that the order of the stable sort holds however the feeds arrive.
struct Ranked {
  std::optional<FeedInstant> when;
  std::size_t feed = 0;
  std::size_t item = 0;
  RssEntry entry;
};

bool newer(const Ranked& a, const Ranked& b) {
  if (a.when.has_value() != b.when.has_value()) return a.when.has_value();
  if (a.when && *a.when != *b.when) return *a.when > *b.when;
  if (a.entry.pub_date != b.entry.pub_date) return a.entry.pub_date > b.entry.pub_date;
  return std::tie(a.feed, a.item) < std::tie(b.feed, b.item);
}

std::vector<Ranked> ranked(std::vector<RssEntry>&& entries, std::size_t feed) {
  std::vector<Ranked> out;
  out.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto when = parse_feed_date(entries[i].pub_date);
    out.push_back({when, feed, i, std::move(entries[i])});
  }
  return out;
}

// Keeps `kept` to the `most` newest, after `more` joined it.
void keep_newest(std::vector<Ranked>& kept, std::vector<Ranked>&& more, std::size_t most) {
  kept.insert(kept.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
  auto end = kept.begin() + static_cast<std::ptrdiff_t>(std::min(most, kept.size()));
  std::partial_sort(kept.begin(), end, kept.end(), newer);
  kept.erase(end, kept.end());
}

}  // namespace

void sort_by_date(std::vector<RssEntry>& entries) {
  auto keyed = ranked(std::move(entries), 0);
  std::sort(keyed.begin(), keyed.end(), newer);
  entries.clear();
  for (auto& k : keyed) entries.push_back(std::move(k.entry));
}

std::vector<RssEntry> fetch_rss(const std::vector<std::string>& urls) {
  // The feeds are fetched side by side, each within its own limit and all within the call's,
  // so feeds that never answer cost the worker at most kRssCallTime. Each body is read as it
  // arrives and only the newest entries are kept, in the order a stable sort of the feeds'
  // entries, taken in the order of `urls`, would give them.
  const auto call_ends = std::chrono::steady_clock::now() + kRssCallTime;
  std::mutex kept_lock;
  std::vector<Ranked> kept;
  std::atomic<std::size_t> next{0};
  auto fetch_some = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < urls.size();) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          call_ends - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      auto body = fetch_body(urls[i], std::min(left, kFeedTimeout));
      if (!body) continue;
      auto entries = ranked(parse_feed(*body, urls[i]), i);
      body.reset();
      // A feed's own newest are enough: only they can be among the call's.
      keep_newest(entries, {}, kMaxRssEntries);
      std::lock_guard hold(kept_lock);
      keep_newest(kept, std::move(entries), kMaxRssEntries);
    }
  };
  {
    std::vector<std::jthread> fetchers;
    std::size_t wanted = std::min(urls.size(), kMaxFeedsAtOnce);
    for (std::size_t k = 1; k < wanted; ++k) {
      try {
        fetchers.emplace_back(fetch_some);
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer at once, the same result
      }
    }
    fetch_some();
  }
  std::vector<RssEntry> newest;
  newest.reserve(kept.size());
  for (auto& k : kept) newest.push_back(std::move(k.entry));
  return newest;
}

}  // namespace vesk
