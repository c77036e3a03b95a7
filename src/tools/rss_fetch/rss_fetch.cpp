#include "tools/rss_fetch/rss_fetch.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <system_error>
#include <thread>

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

// The pieces after each `open` ("<item"), each cut at its first `close` ("</item>").
std::vector<std::string_view> pieces(std::string_view body, std::string_view open,
                                     std::string_view close) {
  std::vector<std::string_view> out;
  std::size_t at = body.find(open);
  while (at != std::string_view::npos) {
    std::size_t start = at + open.size();
    std::size_t next = body.find(open, start);
    std::string_view piece =
        body.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
    if (auto end = piece.find(close); end != std::string_view::npos) piece = piece.substr(0, end);
    out.push_back(piece);
    at = next;
  }
  return out;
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

std::optional<std::string> fetch_body(const std::string& url) {
  // Only web addresses: libcurl would also read file:// and a dozen other schemes.
  if (!is_web_url(url)) return std::nullopt;
  HttpRequest request;
  request.url = url;
  request.timeout = kFeedTimeout;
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

std::vector<RssEntry> parse_feed(std::string_view body, const std::string& source) {
  std::vector<RssEntry> entries;
  for (std::string_view item : pieces(body, "<item", "</item>")) {
    entries.push_back(
        {first_of(extract_tag(item, "title")),
         first_of(extract_tag(item, "link"), extract_attr(item, "link", "href")),
         first_of(extract_tag(item, "pubDate"), extract_tag(item, "published")),
         summarize(first_of(extract_tag(item, "description"), extract_tag(item, "summary"))),
         source});
  }
  if (!entries.empty()) return entries;
  for (std::string_view entry : pieces(body, "<entry", "</entry>")) {
    entries.push_back(
        {first_of(extract_tag(entry, "title")), first_of(extract_attr(entry, "link", "href")),
         first_of(extract_tag(entry, "published"), extract_tag(entry, "updated")),
         summarize(first_of(extract_tag(entry, "summary"), extract_tag(entry, "content"))),
         source});
  }
  return entries;
}

void sort_by_date(std::vector<RssEntry>& entries) {
  struct Keyed {
    std::optional<FeedInstant> when;
    RssEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (auto& e : entries) {
    auto when = parse_feed_date(e.pub_date);
    keyed.push_back({when, std::move(e)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.when.has_value() != b.when.has_value()) return a.when.has_value();
    if (a.when && *a.when != *b.when) return *a.when > *b.when;
    return a.entry.pub_date > b.entry.pub_date;
  });
  entries.clear();
  for (auto& k : keyed) entries.push_back(std::move(k.entry));
}

std::vector<RssEntry> fetch_rss(const std::vector<std::string>& urls) {
  // The feeds are fetched side by side, each within its own limit, so feeds that never
  // answer cost the worker one limit in all instead of one each. The bodies are then read in
  // the order of `urls`, as if they had been fetched one after another.
  // Feeds past the cap are skipped like failing ones: with every feed silent, one call
  // holds the worker for at most kMaxFeeds / kMaxFeedsAtOnce time limits.
  const std::size_t count = std::min(urls.size(), kMaxFeeds);
  std::vector<std::optional<std::string>> bodies(count);
  std::atomic<std::size_t> next{0};
  auto fetch_some = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < count;) bodies[i] = fetch_body(urls[i]);
  };
  {
    std::vector<std::jthread> fetchers;
    std::size_t wanted = std::min(count, kMaxFeedsAtOnce);
    for (std::size_t k = 1; k < wanted; ++k) {
      try {
        fetchers.emplace_back(fetch_some);
      } catch (const std::system_error&) {
        break;  // no thread to be had: fewer at once, the same result
      }
    }
    fetch_some();
  }
  std::vector<RssEntry> all;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& url = urls[i];
    auto& body = bodies[i];
    if (!body) continue;
    auto entries = parse_feed(*body, url);
    all.insert(all.end(), std::make_move_iterator(entries.begin()),
               std::make_move_iterator(entries.end()));
  }
  sort_by_date(all);
  if (all.size() > kMaxRssEntries) all.resize(kMaxRssEntries);
  return all;
}

}  // namespace vesk
