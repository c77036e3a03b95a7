// The whole app against the platform's floor, in one run: the app's own start-up and shell
// (vesk-app-probe) and a bare WebKitGTK window (vesk-bare-window) load the same embedded
// page, in turns, each with a fresh HOME. For each run: the time from starting the process
// to the page's first contentful paint, and the resident memory of the process and all its
// descendants (WebKit's web and network processes) 5 s after that paint, while idle.
// It also times the welcome screen painted (the first paint is the placeholder before it).
// Prints every run, the medians and the app/bare ratios.
//
//   xvfb-run -a build/vesk-window-bench [ROUNDS]     (needs a display; default 5 rounds)

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/json.h"
#include "platform/unique_fd.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

constexpr double kIdleSeconds = 5.0;

// Waits for the first contentful paint (the "Loading..." placeholder of the first screen) and
// for the welcome screen painted (the frame after the one that drew it), then stays idle past
// the memory sample.
const char* kScript = R"JS(
  const paint = await new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const e = list.getEntries().find((x) => x.name === 'first-contentful-paint');
      if (e) resolve(e.startTime);
    }).observe({ type: 'paint', buffered: true });
    setTimeout(() => resolve(-1), 20000);
  });
  const frame = () => new Promise((r) => requestAnimationFrame(() => r(performance.now())));
  const welcome = await new Promise((resolve) => {
    const give_up = performance.now() + 20000;
    const look = async () => {
      if (document.querySelector('[data-testid="welcome-screen"]')) {
        await frame();
        resolve(await frame());
      } else if (performance.now() > give_up) resolve(-1);
      else requestAnimationFrame(look);
    };
    look();
  });
  await new Promise((r) => setTimeout(r, 6500));
  return { paint, welcome, origin: performance.timeOrigin };
)JS";

double now_ms() {
  return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

// One /proc file of a process, or nullopt once the process is gone: the file no longer opens,
// or its read fails because the process ended mid-read. Plain system calls, since a stream
// throws on that failed read.
std::optional<std::string> read_proc(const fs::path& file) {
  vesk::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buf, static_cast<std::size_t>(n));
  }
}

std::map<int, std::vector<int>> children_by_parent() {
  std::map<int, std::vector<int>> out;
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    auto text = read_proc(it->path() / "stat");
    if (!text) continue;
    auto close = text->rfind(')');
    if (close == std::string::npos || close + 2 > text->size()) continue;
    std::istringstream rest(text->substr(close + 2));
    char state;
    int ppid;
    if (rest >> state >> ppid) out[ppid].push_back(std::atoi(name.c_str()));
  }
  return out;
}

// The figure after `key` in a /proc file of lines; nullopt when the process is gone.
std::optional<long> field_kb(const fs::path& file, const std::string& key) {
  auto text = read_proc(file);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(key)) return std::atol(line.c_str() + key.size());
  return 0;
}

struct Memory {
  double at_ms = 0;
  long rss_kb = 0;
  long pss_kb = 0;
  int processes = 0;
};

// The memory of `root` and its descendants now; nullopt when `root` is gone. A descendant
// that ends while it is read is left out, as one that ended before.
std::optional<Memory> tree_memory(int root) {
  Memory m;
  m.at_ms = now_ms();
  auto children = children_by_parent();
  std::vector<int> todo{root};
  while (!todo.empty()) {
    int pid = todo.back();
    todo.pop_back();
    fs::path proc = "/proc/" + std::to_string(pid);
    auto rss = field_kb(proc / "status", "VmRSS:");
    auto pss = field_kb(proc / "smaps_rollup", "Pss:");
    if (!rss || !pss) {
      if (pid == root) return std::nullopt;
      continue;
    }
    m.rss_kb += *rss;
    m.pss_kb += *pss;
    m.processes += 1;
    for (int c : children[pid]) todo.push_back(c);
  }
  return m;
}

struct Run {
  double paint_ms = -1;    // from process start
  double welcome_ms = -1;  // from process start; -1 when the welcome screen was not seen
  Memory memory;
};

Run run_once(const fs::path& program) {
  char home_template[] = "/tmp/vesk-window-bench-XXXXXX";
  fs::path home = ::mkdtemp(home_template);
  fs::path in_path = home / "script.js", out_path = home / "out";
  std::ofstream(in_path) << kScript;

  std::vector<std::string> env_text{"HOME=" + home.string(), "PATH=/usr/bin:/bin",
                                    "NO_AT_BRIDGE=1"};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
    if (const char* v = std::getenv(name)) env_text.push_back(std::string(name) + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = program.string(), limit = "60";
  std::vector<char*> argv{exe.data(), limit.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  double started = now_ms();
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    std::fprintf(stderr, "cannot start %s\n", exe.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);

  std::vector<Memory> samples;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (auto sample = tree_memory(pid)) samples.push_back(*sample);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  Run run;
  std::ifstream out(out_path);
  std::string line, last;
  while (std::getline(out, line)) last = line;
  auto j = vesk::Json::parse(last, nullptr, false);
  if (!j.is_discarded() && j.value("resolved", false) && j["result"].is_object()) {
    double paint = j["result"].value("paint", -1.0);
    double origin = j["result"].value("origin", 0.0);
    double welcome = j["result"].value("welcome", -1.0);
    if (welcome >= 0) run.welcome_ms = origin + welcome - started;
    if (paint >= 0) {
      double painted_at = origin + paint;
      run.paint_ms = painted_at - started;
      double wanted = painted_at + kIdleSeconds * 1000;
      for (const auto& s : samples)
        if (std::abs(s.at_ms - wanted) < std::abs(run.memory.at_ms - wanted)) run.memory = s;
    }
  }
  std::error_code ec;
  fs::remove_all(home, ec);
  return run;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "vesk-window-bench needs a display: xvfb-run -a %s\n", argv[0]);
    return 2;
  }
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  fs::path dir = fs::canonical("/proc/self/exe").parent_path();
  struct Subject {
    const char* name;
    fs::path program;
    std::vector<double> paint, welcome, rss, pss;
  } subjects[] = {{"app", dir / "vesk-app-probe", {}, {}, {}, {}},
                  {"bare", dir / "vesk-bare-window", {}, {}, {}, {}}};

  std::printf("%-5s %5s %14s %11s %10s %10s %6s\n", "who", "round", "first paint ms", "welcome ms",
              "RSS MiB", "PSS MiB", "procs");
  for (int r = 1; r <= rounds; ++r) {
    for (auto& s : subjects) {
      Run run = run_once(s.program);
      if (run.paint_ms < 0 || run.memory.rss_kb == 0) {
        std::printf("%-5s %5d   no paint seen\n", s.name, r);
        continue;
      }
      s.paint.push_back(run.paint_ms);
      if (run.welcome_ms >= 0) s.welcome.push_back(run.welcome_ms);
      s.rss.push_back(run.memory.rss_kb / 1024.0);
      s.pss.push_back(run.memory.pss_kb / 1024.0);
      std::printf("%-5s %5d %14.0f %11.0f %10.1f %10.1f %6d\n", s.name, r, run.paint_ms,
                  run.welcome_ms, run.memory.rss_kb / 1024.0, run.memory.pss_kb / 1024.0,
                  run.memory.processes);
      std::fflush(stdout);
    }
  }
  auto& app = subjects[0];
  auto& bare = subjects[1];
  if (app.paint.empty() || bare.paint.empty()) return 1;
  std::printf("\nmedians over %d rounds\n", rounds);
  std::printf("first paint: app %.0f ms, bare %.0f ms, ratio %.3f (goal <= 1.15)\n",
              median(app.paint), median(bare.paint), median(app.paint) / median(bare.paint));
  if (!app.welcome.empty()) {
    std::printf("welcome screen painted: app %.0f ms, %.3f x the bare window's first paint",
                median(app.welcome), median(app.welcome) / median(bare.paint));
    if (!bare.welcome.empty())
      std::printf(", %.3f x the bare window's welcome screen (%.0f ms)",
                  median(app.welcome) / median(bare.welcome), median(bare.welcome));
    std::printf("\n");
  }
  std::printf(
      "resident memory after %.0f s idle: app %.1f MiB, bare %.1f MiB, ratio %.3f "
      "(goal <= 1.15)\n",
      kIdleSeconds, median(app.rss), median(bare.rss), median(app.rss) / median(bare.rss));
  std::printf("proportional set size: app %.1f MiB, bare %.1f MiB, ratio %.3f\n", median(app.pss),
              median(bare.pss), median(app.pss) / median(bare.pss));
  return 0;
}
