/*
 * Runs the HTTP client against a real server on the loopback address, so replies, redirects,
 * transport failures, time limits, streaming and body caps come from actual transfers. The fixture
 * registers its routes and then starts the server; a test points an HttpRequest at one route and
 * passes it to http_request, http_stream or http_fetch. The slow routes block on one shared
 * future, which TearDown fulfils, so their handlers stay stuck for as long as a test is measuring
 * and let go when it ends.
 */
#include "platform/http.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "support/loopback_server.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using vesk::testing::LoopbackServer;

class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loopback traffic must never go through a proxy that the environment names.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    // Copies the request's X-Probe into the reply's X-Seen, so a single call shows that headers
    // travel both ways.
    fake.server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Seen", req.get_header_value("X-Probe"));
      res.set_content("hi there", "text/plain");
    });
    // Answers 201 rather than 200, so a client that reports a fixed success status is caught. The
    // body repeats what arrived, content type included.
    fake.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.status = 201;
      res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body,
                      "text/plain");
    });
    fake.server.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.method + " " + req.body, "text/plain");
    });
    fake.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content(R"({"error":"not here"})", "application/json");
    });
    // The target is a bare path, so the client has to resolve it against the URL it asked for.
    fake.server.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/hello");
    });
    // The slow routes answer only when the test ends, however long the client takes.
    fake.server.Get("/slow-head", [this](const httplib::Request&, httplib::Response& res) {
      test_over.wait_for(30s);
      res.set_content("late", "text/plain");
    });
    fake.server.Get("/slow-body", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain",
                                       [this](size_t offset, httplib::DataSink& sink) {
                                         // The offset counts the bytes already sent. The first
                                         // call sees 0 and sends five bytes, the next sees 5 and
                                         // blocks, so the client gets the head and part of the
                                         // body before the stall.
                                         if (offset == 0) {
                                           sink.write("first", 5);
                                           return true;
                                         }
                                         test_over.wait_for(30s);
                                         sink.done();
                                         return true;
                                       });
    });
    fake.server.Get("/lines", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        // One provider call writes all three lines. The pauses make it likely that they arrive as
        // separate chunks instead of one.
        for (int i = 0; i < 3; ++i) {
          std::string line = "line" + std::to_string(i) + "\n";
          sink.write(line.data(), line.size());
          std::this_thread::sleep_for(20ms);
        }
        sink.done();
        return true;
      });
    });
    fake.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        // Without sink.done() the server keeps asking for more, so this body ends only when a
        // write fails because the client has gone.
        static const std::string piece(65536, 'x');
        return sink.write(piece.data(), piece.size());
      });
    });
    fake.start();
  }

  // Runs before the members are destroyed, so handlers still blocked in a slow route are let go
  // before the server object goes away.
  void TearDown() override { end_test.set_value(); }

  // The order of these three matters: the future is taken from the promise, and the server,
  // declared last, is destroyed first, while the promise and future its handlers use still exist.
  std::promise<void> end_test;
  std::shared_future<void> test_over = end_test.get_future().share();
  LoopbackServer fake;
};

TEST_F(HttpTest, GetsBodyStatusAndHeaders) {
  HttpRequest req;
  req.url = fake.url() + "/hello";
  req.headers = {{"X-Probe", "abc"}};
  auto res = http_request(req);
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "hi there");
  // Asked for in lower case though the server sent "X-Seen": header names match whatever their
  // case. An absent header gives nullopt, not an empty string.
  EXPECT_EQ(header_value(*res, "x-seen"), "abc");
  EXPECT_EQ(header_value(*res, "Content-Type"), "text/plain");
  EXPECT_EQ(header_value(*res, "X-Absent"), std::nullopt);
}

TEST_F(HttpTest, SendsBodiesWithTheirMethod) {
  HttpRequest post;
  post.method = "POST";
  post.url = fake.url() + "/echo";
  post.headers = {{"Content-Type", "application/json"}};
  post.body = R"({"a":1})";
  auto res = http_request(post);
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, R"(POST application/json {"a":1})");

  // The copy keeps the URL and the content type; only the method and the body change.
  HttpRequest put = post;
  put.method = "PUT";
  put.body = std::string(2 * 1024 * 1024, 'x');  // large enough that curl would ask to continue
  res = http_request(put);
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(res->body, "PUT " + put.body);
}

TEST_F(HttpTest, ErrorStatusIsAResponseAndRedirectsAreFollowed) {
  HttpRequest req;
  req.url = fake.url() + "/missing";
  auto res = http_request(req);
  ASSERT_TRUE(res);
  // A 404 is a value with its body intact, so callers must look at the status themselves; success
  // of the call says only that a reply came.
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, R"({"error":"not here"})");

  req.url = fake.url() + "/redirect";
  res = http_request(req);
  ASSERT_TRUE(res);
  // The status is that of the last reply, not of the redirect.
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "hi there");
}

TEST_F(HttpTest, TransportFailuresAreHttpErrors) {
  // Starting and stopping a second server yields a port that was just free, so a connection to it
  // is refused without guessing a number.
  LoopbackServer closed;
  closed.start();
  std::string dead_url = closed.url() + "/x";
  closed.stop();  // the port is now refused
  struct Case {
    const char* label;
    std::string url;
  };
  // An empty URL and the file and ftp schemes must give the same kind of error as a refused
  // connection, so callers handle one kind only.
  for (const Case& c :
       {Case{"refused", dead_url}, Case{"empty", ""}, Case{"file scheme", "file:///etc/hostname"},
        Case{"ftp scheme", "ftp://127.0.0.1/x"}}) {
    HttpRequest req;
    req.url = c.url;
    auto res = http_request(req);
    ASSERT_FALSE(res) << c.label;
    EXPECT_EQ(res.error().kind, ErrorKind::Http) << c.label;
    EXPECT_FALSE(res.error().message.empty()) << c.label;
  }
}

TEST_F(HttpTest, TimeLimits) {
  struct Case {
    const char* label;
    const char* path;
    std::optional<std::chrono::milliseconds> whole;
    bool succeeds;
    const char* phase;
  };
  // Without a whole-request limit, the 300 ms head or body limit ends the wait, and the message
  // names the phase. In the third case the whole limit is also 300 ms, and its own text is
  // expected. The last case shows that limits do not disturb a quick reply.
  const Case cases[] = {
      {"head wait", "/slow-head", std::nullopt, false, "waiting for the reply"},
      {"body wait", "/slow-body", std::nullopt, false, "reading the reply body"},
      {"whole request", "/slow-body", 300ms, false, "timed out"},
      {"within limit", "/hello", 300ms, true, ""},
  };
  for (const auto& c : cases) {
    HttpRequest req;
    req.url = fake.url() + c.path;
    req.timeout = c.whole;
    req.head_timeout = 300ms;
    req.body_timeout = 300ms;
    auto started = std::chrono::steady_clock::now();
    auto res = http_request(req);
    auto took = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(res.has_value(), c.succeeds) << c.label;
    if (!c.succeeds) {
      EXPECT_EQ(res.error().kind, ErrorKind::Http) << c.label;
      EXPECT_NE(res.error().message.find(c.phase), std::string::npos) << res.error().message;
      // Far below the slow routes' hold: it is the 300 ms limit that ended the wait.
      EXPECT_LT(took, 5s) << c.label;
    }
  }
}

TEST_F(HttpTest, StreamsChunksAndStopsWhenAsked) {
  HttpRequest req;
  req.url = fake.url() + "/lines";
  std::string all;
  auto status = http_stream(req, [&](std::string_view chunk) {
    all.append(chunk);
    return true;
  });
  ASSERT_TRUE(status) << status.error().message;
  EXPECT_EQ(*status, 200);
  EXPECT_EQ(all, "line0\nline1\nline2\n");

  int calls = 0;
  // The first call raises the count to 1, and 1 < 1 is false, so the stream is told to stop at
  // once. A count of exactly 1 then shows that no chunk is delivered after a refusal.
  status = http_stream(req, [&](std::string_view) { return ++calls < 1; });
  ASSERT_TRUE(status) << status.error().message;  // stopping is not a failure
  EXPECT_EQ(calls, 1);
}

// A held body is always bounded: by the caller's cap, or else by the client's own.
TEST_F(HttpTest, AHeldBodyStopsAtItsCap) {
  HttpRequest req;
  req.url = fake.url() + "/endless";
  // 1 << 20 is 1048576, the number the error message must show.
  req.max_body_bytes = 1 << 20;
  auto capped = http_request(req);
  ASSERT_FALSE(capped);
  EXPECT_EQ(capped.error().message,
            "HTTP request to " + req.url + " failed: the reply body is longer than 1048576 bytes");
  // The same overrun is a failure for http_request but a value for http_fetch, which sets a flag
  // and keeps no more than the cap.
  auto fetched = http_fetch(req);
  ASSERT_TRUE(fetched);
  EXPECT_TRUE(fetched->body_too_large);
  EXPECT_LE(fetched->body.size(), std::size_t{1} << 20);

  // Takes the default from a fresh request: 67108864 bytes, which is 64 times the cap used above.
  req.max_body_bytes = HttpRequest{}.max_body_bytes;
  auto by_default = http_request(req);
  ASSERT_FALSE(by_default);
  EXPECT_NE(by_default.error().message.find("longer than 67108864 bytes"), std::string::npos);
}

}  // namespace
}  // namespace vesk
