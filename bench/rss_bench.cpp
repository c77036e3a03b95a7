// fetch_rss with feeds that never answer: eight feeds of which four hang, against one
// hanging feed alone, in the same run. Each feed has its own time limit, so with the feeds
// fetched side by side the ratio stays near 1 (the goal is at most 1.2); fetched one after
// another it would be near 4.
//
//   build/vesk-rss-bench --benchmark_counters_tabular=true

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tools/rss_fetch/rss_fetch.h"

namespace vesk {
namespace {

// A port that takes connections into its backlog and never answers them.
struct SilentPort {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int port = 0;
  SilentPort() {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
      std::abort();
    port = ntohs(addr.sin_port);
  }
  ~SilentPort() { ::close(fd); }
  std::string url(int n) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/hang/" + std::to_string(n);
  }
};

struct FeedServer {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  FeedServer() {
    server.Get("/feed", [](const httplib::Request&, httplib::Response& res) {
      std::string body = "<rss><channel>";
      for (int i = 0; i < 20; ++i)
        body += "<item><title>t" + std::to_string(i) +
                "</title><pubDate>2024-01-01T00:00:00Z</pubDate></item>";
      res.set_content(body + "</channel></rss>", "application/rss+xml");
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~FeedServer() {
    server.stop();
    thread.join();
  }
  std::string url(int n) const {
    return "http://127.0.0.1:" + std::to_string(port) + "/feed?n=" + std::to_string(n);
  }
};

double seconds_of(const std::vector<std::string>& urls) {
  auto start = std::chrono::steady_clock::now();
  auto entries = fetch_rss(urls);
  benchmark::DoNotOptimize(entries);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FetchRssWithHangingFeeds(benchmark::State& st) {
  SilentPort silent;
  FeedServer feeds;
  std::vector<std::string> eight;
  for (int i = 0; i < 4; ++i) {
    eight.push_back(silent.url(i));
    eight.push_back(feeds.url(i));
  }
  double one = 0, mixed = 0;
  for (auto _ : st) {
    one += seconds_of({silent.url(99)});
    mixed += seconds_of(eight);
  }
  auto n = static_cast<double>(st.iterations());
  st.counters["one_hanging_s"] = one / n;
  st.counters["eight_four_hanging_s"] = mixed / n;
  st.counters["ratio"] = mixed / one;
}
BENCHMARK(BM_FetchRssWithHangingFeeds)->Iterations(2)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
