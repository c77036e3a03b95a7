/*
 * Checks the feed reader from the inside out: first the text scanners and the date parser on
 * literal strings, then parse_feed on whole documents, then fetch_rss against an HTTP server on
 * the loopback address. The scanner works by plain text search and not by an XML parser, so many
 * tables pin its results for odd markup. In the fetch tests several addresses are read at once,
 * merged newest first and cut to fifty, with entries of equal date staying in the order of the
 * addresses. One test runs the driver as a separate process so that its peak memory can be
 * measured.
 */
#include "tools/rss_fetch/rss_fetch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "lib/records.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"
#include "tools/rss_fetch/feed_dates.h"

namespace vesk {
namespace {

using testing::LoopbackServer;

TEST(FeedScanner, ExtractTag) {
  struct Case {
    const char* name;
    const char* fragment;
    const char* tag;
    std::optional<std::string> want;
  };
  // The tag is found by its beginning, so "<title" also matches "<titles>". The content then runs
  // to the first exact "</title>", which gives "a</titles><title>b". Plain content is trimmed,
  // including blanks outside ASCII such as U+3000 and U+00A0, but the inside of a CDATA section
  // keeps its blanks. An empty element gives an empty text, a missing or unclosed one gives
  // nothing.
  const Case cases[] = {
      {"plain", "<title>  Hello &amp; bye </title>", "title", "Hello &amp; bye"},
      {"attributes", "<title type=\"html\">x</title>", "title", "x"},
      {"cdata", "<title> <![CDATA[ <b>Raw</b> ]]> </title>", "title", " <b>Raw</b> "},
      {"cdata not closed", "<title><![CDATA[open</title>", "title", std::nullopt},
      {"empty", "<title></title>", "title", ""},
      {"missing", "<link>x</link>", "title", std::nullopt},
      {"no closing tag", "<title>x", "title", std::nullopt},
      {"self-closing", "<link href=\"a\"/>", "link", std::nullopt},
      {"longer name matches first", "<titles>a</titles><title>b</title>", "title",
       "a</titles><title>b"},
      {"unicode blanks trimmed", "<title>\xe3\x80\x80x\xc2\xa0</title>", "title", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_tag(c.fragment, c.tag), c.want) << c.name;
}

TEST(FeedScanner, ExtractAttr) {
  struct Case {
    const char* name;
    const char* fragment;
    std::optional<std::string> want;
  };
  // The search stays within the first matching tag, which ends at its first '>'. In the case
  // `href="abc>"` the tag therefore ends before the closing quote and there is no value. The
  // attribute name is matched as text, so it is also found at the end of `xhref`.
  const Case cases[] = {
      {"self-closing", "<link rel=\"alternate\" href=\"https://a/1\"/>", "https://a/1"},
      {"first link tag only", "<link rel=\"x\"/><link href=\"https://b\"/>", std::nullopt},
      {"single quotes", "<link href='https://a'/>", std::nullopt},
      {"untrimmed, undecoded", "<link href=\" a&amp;b \">", " a&amp;b "},
      {"suffix of a longer name", "<link xhref=\"y\">", "y"},
      {"no closing quote in tag", "<link href=\"abc>\"", std::nullopt},
      {"no tag end", "<link href=\"abc\"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_attr(c.fragment, "link", "href"), c.want) << c.name;
}

TEST(FeedScanner, StripHtmlAndSummaryCut) {
  // Tags are removed before entities are decoded, so an escaped "&lt;b&gt;" survives as visible
  // text. "&amp;" is decoded first, which takes "&amp;lt;" through "&lt;" to "<". A lone '>' is
  // dropped, and a '<' that is not closed swallows the rest.
  const std::pair<const char*, const char*> cases[] = {
      {"<p>Hello <b>world</b></p>", "Hello world"},
      {"a > b", "a  b"},
      {"&amp;lt;", "<"},
      {"&lt;b&gt;kept&lt;/b&gt;", "<b>kept</b>"},
      {"&quot;q&quot; &#39;s&#39; &nbsp;", "\"q\" 's' &nbsp;"},
      {"before < after", "before "},
      {"  spaced  ", "  spaced  "},
  };
  for (auto [in, out] : cases) EXPECT_EQ(strip_html(in), out) << in;

  // The limit is 200 bytes, and the dots are added on top of it when something was cut.
  EXPECT_EQ(summarize(std::string(200, 'a')), std::string(200, 'a'));
  EXPECT_EQ(summarize(std::string(201, 'a')), std::string(200, 'a') + "...");
  // A two-byte character on bytes 200 and 201: the cut falls after byte 199.
  EXPECT_EQ(summarize(std::string(199, 'a') + "\xc3\xa9" + "tail"), std::string(199, 'a') + "...");
  // The raw text is 207 bytes long, but the length is measured after the tags are gone, so exactly
  // 200 remain and no dots follow.
  EXPECT_EQ(summarize("<b>" + std::string(200, 'x') + "</b>"), std::string(200, 'x'));
}

TEST(FeedDates, ParseTable) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  // The accepted texts all name one instant, 04:00 UTC on 10 June 2003: 09:30 at +0530 is 04:00,
  // and 23:00 EST on the 9th is five hours behind it. Rejected are days and hours out of range,
  // unknown weekday names, full month names, and dates without a time or a zone.
  const Case cases[] = {
      {"Tue, 10 Jun 2003 04:00:00 GMT", 1055217600},
      {"10 Jun 2003 04:00:00 +0000", 1055217600},
      {"Tue, 10 Jun 2003 09:30:00 +0530", 1055217600},
      {"Mon, 09 Jun 2003 23:00 EST", 1055217600},
      {"Tue, 10 Jun 03 04:00:00 UT", 1055217600},
      {"  Tue, 10 Jun 2003 04:00:00 GMT  ", 1055217600},
      {"2003-06-10T04:00:00Z", 1055217600},
      {"2003-06-10T09:00:00+05:00", 1055217600},
      {"2003-06-09t20:00:00-08:00", 1055217600},
      {"2003-06-10 04:00:00.5Z", 1055217600},
      {"Tue, 31 Jun 2003 04:00:00 GMT", std::nullopt},
      {"Tue, 10 Jun 2003 25:00:00 GMT", std::nullopt},
      {"Funday, 10 Jun 2003 04:00:00 GMT", std::nullopt},
      {"10 June 2003 04:00:00 GMT", std::nullopt},
      {"2003-06-10T04:00:00", std::nullopt},
      {"2003-06-10", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = parse_feed_date(c.text);
    EXPECT_EQ(t ? std::optional(t->seconds) : std::nullopt, c.seconds) << c.text;
  }
  // Half a second is kept apart from the whole seconds, as 500,000,000 nanoseconds.
  EXPECT_EQ(parse_feed_date("2003-06-10 04:00:00.5Z")->nanos, 500000000);
}

TEST(FeedDates, OrderOfEntries) {
  auto entry = [](const char* date, const char* title) {
    return RssEntry{title, "", date, "", ""};
  };
  // Entries with a readable date come first, newest first. The others follow by descending text,
  // so "zzz" precedes "yesterday" and the empty date is last. The two "yesterday" entries are
  // equal and keep their given order.
  std::vector<RssEntry> list = {
      entry("yesterday", "word"),
      entry("2003-06-10T09:00:00+05:00", "rfc3339"),
      entry("", "empty"),
      entry("Tue, 10 Jun 2003 04:00:00 GMT", "rfc2822"),
      entry("Wed, 11 Jun 2003 04:00:00 GMT", "later"),
      entry("zzz", "other word"),
      entry("yesterday", "word again"),
  };
  sort_by_date(list);
  std::vector<std::string> titles;
  for (auto& e : list) titles.push_back(e.title);
  // Same instant: the RFC 2822 text (a weekday letter) is the greater text.
  EXPECT_EQ(titles, (std::vector<std::string>{"later", "rfc2822", "rfc3339", "other word", "word",
                                              "word again", "empty"}));
}

TEST(FeedParse, ItemsAndEntries) {
  const std::string rss =
      "<rss><channel><title>Feed</title>"
      "<item><title>One</title><link>https://a/1</link><pubDate>Tue, 10 Jun 2003 04:00:00 "
      "GMT</pubDate><description>&lt;p&gt;Hi &amp;amp; bye&lt;/p&gt;</description></item>"
      "<item><title><![CDATA[Two & more]]></title><link href=\"https://a/2\"/>"
      "<published>2003-06-11T00:00:00Z</published><summary>S</summary></item>"
      "<item><link>https://a/3</link></item>"
      "<entry><title>ignored</title></entry>"
      "</channel></rss>";
  // A document that has items is read by its items alone, so the entry inside this channel adds
  // nothing.
  auto items = parse_feed(rss, "src");
  ASSERT_EQ(items.size(), 3u);
  // The summary is decoded by one level: "&amp;amp;" becomes "&amp;" and the escaped paragraph
  // tags become literal ones, which are then not stripped again.
  EXPECT_EQ(encode(items[0]).dump(),
            R"({"title":"One","link":"https://a/1","pub_date":"Tue, 10 Jun 2003 04:00:00 GMT",)"
            R"("summary":"<p>Hi &amp; bye</p>","source":"src"})");
  EXPECT_EQ(items[1].title, "Two & more");
  // This link element has no text, so its href is used instead.
  EXPECT_EQ(items[1].link, "https://a/2");
  EXPECT_EQ(items[1].pub_date, "2003-06-11T00:00:00Z");
  EXPECT_EQ(items[1].summary, "S");
  EXPECT_EQ(items[2].title, "");

  // A channel element named "items" splits the body too and gives an entry of its own.
  auto with_items = parse_feed("<items>x</items><item><title>A</title></item>", "s");
  ASSERT_EQ(with_items.size(), 2u);
  EXPECT_EQ(with_items[1].title, "A");

  const std::string atom =
      "<feed><entry><title>E &amp; F</title><link rel=\"alternate\" href=\"https://b/1\"/>"
      "<link href=\"https://b/other\"/><updated>2003-06-10T00:00:00Z</updated>"
      "<content>a > b</content></entry>"
      "<entry><title>G</title><link href='single'/><published>P</published>"
      "<updated>U</updated></entry></feed>";
  auto entries = parse_feed(atom, "s");
  ASSERT_EQ(entries.size(), 2u);
  // Titles keep their entities, unlike summaries.
  EXPECT_EQ(entries[0].title, "E &amp; F");
  // The first link element wins and the later one is not looked at.
  EXPECT_EQ(entries[0].link, "https://b/1");
  EXPECT_EQ(entries[0].pub_date, "2003-06-10T00:00:00Z");
  EXPECT_EQ(entries[0].summary, "a  b");
  // A single-quoted href is not recognised, which leaves the link empty and does not drop the
  // entry.
  EXPECT_EQ(entries[1].link, "");
  // When both dates are present, the published one is taken before the updated one.
  EXPECT_EQ(entries[1].pub_date, "P");
  EXPECT_TRUE(parse_feed("<html>not a feed</html>", "s").empty());
  std::string many;
  for (int i = 0; i < 1500; ++i) many += "<item><title>" + std::to_string(i) + "</title></item>";
  auto read = parse_feed(many, "s");
  // Reading stops at the limit and keeps the earliest items in the text, so the last title is one
  // below the limit.
  ASSERT_EQ(read.size(), kMaxFeedItems);
  EXPECT_EQ(read.back().title, std::to_string(kMaxFeedItems - 1));
}

// Builds a feed whose entries share one day and differ by hour. Past 24 the hours repeat: with a
// count of 30, items 24 to 29 fall on 00:00 to 05:00 again.
std::string feed_of(int count, int day_offset, const std::string& tag) {
  std::string body = "<rss><channel>";
  for (int i = 0; i < count; ++i) {
    char date[64];
    std::snprintf(date, sizeof date, "2024-01-%02dT%02d:00:00Z", 1 + day_offset, i % 24);
    body += "<item><title>" + tag + std::to_string(i) + "</title><pubDate>" + date +
            "</pubDate></item>";
  }
  return body + "</channel></rss>";
}

TEST(FetchRss, MergesFeedsSkipsFailuresAndKeepsFifty) {
  LoopbackServer server;
  server.server.Get("/a", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(feed_of(30, 0, "a"), "application/rss+xml");
  });
  server.server.Get("/b", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(feed_of(30, 1, "b"), "application/rss+xml");
  });
  // The error page carries an item, to show that the body is read whatever the status code says.
  server.server.Get("/gone", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("<item><title>from an error page</title></item>", "text/html");
  });
  server.server.Get(
      "/moved", [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/b"); });
  server.start();

  EXPECT_TRUE(fetch_rss({}).empty());

  // A port nobody listens on: take one from a server that is then stopped.
  std::string dead;
  {
    LoopbackServer closed;
    closed.start();
    dead = closed.url() + "/feed";
  }
  // The dead address comes first and must not stop the others. The remaining 60 entries are cut to
  // 50: all 30 of /b, which are a day newer, and then 20 of /a.
  auto merged = fetch_rss({dead, server.url() + "/a", server.url() + "/b"});
  ASSERT_EQ(merged.size(), 50u);
  EXPECT_EQ(merged.front().title, "b23");  // 2024-01-02 23:00, the newest
  EXPECT_EQ(merged.front().source, server.url() + "/b");
  EXPECT_EQ(merged.back().source, server.url() + "/a");

  auto error_page = fetch_rss({server.url() + "/gone"});
  ASSERT_EQ(error_page.size(), 1u);
  EXPECT_EQ(error_page[0].title, "from an error page");

  // Repeated addresses are not merged, so the newest entry appears twice, and the source is the
  // address that was asked for, not the one redirected to.
  auto twice = fetch_rss({server.url() + "/moved", server.url() + "/moved"});
  EXPECT_EQ(twice.size(), 50u);
  EXPECT_EQ(twice[0].title, twice[1].title);
  EXPECT_EQ(twice[0].source, server.url() + "/moved");
}

// Every feed's answer waits until eight requests are in flight at once: fetched one after
// another, the first would wait out its limit and the list would come back without it. At
// most eight run at once, and the result keeps the order of the addresses whatever order
// the answers come in.
TEST(FetchRss, FeedsAreFetchedSideBySideAtMostEightAtOnce) {
  constexpr int kFeeds = 12, kAtOnce = 8;
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0, in_flight = 0, most = 0;
  LoopbackServer server;
  // Gives the server 16 threads for 12 feeds, so that any limit on simultaneous requests comes
  // from the client.
  server.server.new_task_queue = [] { return new httplib::ThreadPool(kFeeds + 4); };
  server.server.Get(R"(/feed/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    int n = std::stoi(req.matches[1]);
    {
      std::unique_lock lock(m);
      ++arrived;
      most = std::max(most, ++in_flight);
      cv.notify_all();
      // `arrived` is not lowered again, so after the eighth request the rest pass straight
      // through. The 30 seconds keep a one-by-one client from blocking the test for good.
      cv.wait_for(lock, std::chrono::seconds(30), [&] { return arrived >= kAtOnce; });
    }
    // The later addresses answer first.
    std::this_thread::sleep_for(std::chrono::milliseconds(5 * (kFeeds - n)));
    res.set_content("<rss><item><title>feed " + std::to_string(n) +
                        "</title><pubDate>2024-01-01T00:00:00Z</pubDate></item></rss>",
                    "application/rss+xml");
    // Counted down before the handler returns, and the server sends the answer after that. The
    // client cannot start its next request while this one still counts, so `most` is not inflated.
    std::lock_guard lock(m);
    --in_flight;
  });
  server.start();
  std::vector<std::string> urls;
  for (int i = 0; i < kFeeds; ++i) urls.push_back(server.url() + "/feed/" + std::to_string(i));
  auto entries = fetch_rss(urls);
  ASSERT_EQ(entries.size(), static_cast<std::size_t>(kFeeds));
  // All the dates are equal, so the order seen here comes from the addresses alone.
  for (int i = 0; i < kFeeds; ++i) EXPECT_EQ(entries[i].title, "feed " + std::to_string(i));
  // Equality checks both sides: fewer would mean too little at once, more would break the limit.
  EXPECT_EQ(most, kAtOnce);
}

// Every address is fetched, not only the first sixteen: the call's time bounds it.
TEST(FetchRss, ReadsEveryFeedPastTheSixteenth) {
  LoopbackServer server;
  std::atomic<int> asked{0};
  server.server.Get(R"(/feed/(\d+))", [&](const httplib::Request& req, httplib::Response& res) {
    ++asked;
    res.set_content(
        "<rss><item><title>feed " + std::string(req.matches[1]) + "</title></item></rss>",
        "application/rss+xml");
  });
  server.start();
  std::vector<std::string> urls;
  for (int i = 0; i < 20; ++i) urls.push_back(server.url() + "/feed/" + std::to_string(i));
  auto entries = fetch_rss(urls);
  ASSERT_EQ(entries.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(entries[i].title, "feed " + std::to_string(i));
  // The count shows that each address was requested once, with no retries and none left out.
  EXPECT_EQ(asked.load(), 20);
}

// Feeds of nothing but "<item" under long addresses cost the answer's fifty entries, not an
// entry (and a copy of the address) per piece: the driver's peak stays far below what a
// million entries per feed would take.
TEST(FetchRss, ManyItemsUnderLongAddressesKeepMemoryBounded) {
  LoopbackServer server;
  server.server.Get(R"(/feed/.*)", [](const httplib::Request&, httplib::Response& res) {
    std::string body;
    // The body is filled to within five bytes of the size limit with the shortest text that starts
    // an item, which gives as many pieces as a feed can hold.
    body.reserve(kMaxFeedBytes);
    while (body.size() + 5 <= kMaxFeedBytes) body += "<item";
    res.set_content(body, "application/rss+xml");
  });
  server.start();
  Json urls = Json::array();
  for (int i = 0; i < 4; ++i)
    urls.push_back(server.url() + "/feed/" + std::to_string(i) + "?" + std::string(2000, 'q'));
  testing::TempHome home;
  // Run in a process of its own, since the peak measured inside the test program would include the
  // server's bodies. The proxy variables keep the loopback requests off any configured proxy.
  auto run = testing::run_invoke(home.path(),
                                 {Json{{"cmd", "fetch_rss"}, {"args", {{"urls", urls}}}}.dump()},
                                 {{"no_proxy", "127.0.0.1"}, {"NO_PROXY", "127.0.0.1"}});
  auto lines = run.lines();
  ASSERT_EQ(lines.size(), 1u) << run.err;
  auto reply = Json::parse(lines[0]);
  ASSERT_TRUE(reply["ok"].get<bool>()) << lines[0];
  EXPECT_EQ(reply["value"].size(), kMaxRssEntries);
  // None of the entries has a date, so they all tie and the first address supplies the first one.
  EXPECT_EQ(reply["value"][0]["source"], urls[0]);
  EXPECT_LT(run.peak_rss_kib, testing::kBoundedPeakRssKib);
}

TEST(FetchRss, OnlyWebAddressesAndBoundedBodies) {
  testing::TempHome home;
  auto file = home.path() / "feed.xml";
  testing::write_text(file, "<item><title>local</title></item>");
  // The file exists and holds an item, so an accepted file address would give an entry and not
  // pass unnoticed as an empty list.
  EXPECT_TRUE(fetch_rss({"file://" + file.string(), file.string(), "ftp://127.0.0.1/x",
                         "gopher://127.0.0.1/x"})
                  .empty());

  LoopbackServer server;
  server.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
    // An item before the cap and one well after it.
    std::string body = "<item><title>first</title></item>";
    // Six mebibytes of blanks push the second item beyond the size limit. The body is cut there
    // and what came before is still used, so the large feed is not refused as a whole.
    body += std::string(6 * 1024 * 1024, ' ');
    body += "<item><title>past the cap</title></item>";
    res.set_content(body, "application/rss+xml");
  });
  server.start();
  auto entries = fetch_rss({server.url() + "/big"});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].title, "first");
}

}  // namespace
}  // namespace vesk
