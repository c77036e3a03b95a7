#include "support/fake_bin.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace vesk::testing {

namespace fs = std::filesystem;

FakeBin::FakeBin() : bin_(home_.path() / "bin") {
  fs::create_directories(bin_);
  fs::create_directories(home_.path() / "calls");
}

void FakeBin::add(const std::string& name, const std::string& body) {
  auto file = bin_ / name;
  write_text(file, "#!/bin/sh\n" + body + "\n");
  fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

void FakeBin::add_recording(const std::string& name, const std::string& body) {
  auto prefix = (home_.path() / "calls" / name).string() + ".";
  // Each call claims its number with mkdir, which is atomic, so calls that run at the same
  // time (programs started without waiting) never share one. The tools are named by their
  // full paths: the fakes also run on a PATH that holds nothing else.
  add(name, "n=0\nwhile ! /bin/mkdir '" + prefix + "'$n.claim 2>/dev/null; do n=$((n+1)); " +
                "[ $n -gt 1000 ] && exit 99; done\n" +
                "for a in \"$@\"; do printf '%s\\036' \"$a\"; done > '" + prefix +
                "'$n.tmp\n/bin/mv '" + prefix + "'$n.tmp '" + prefix + "'$n\n" + body);
}

std::vector<std::vector<std::string>> FakeBin::calls(const std::string& name) const {
  std::vector<std::vector<std::string>> result;
  for (int n = 0;; ++n) {
    auto file = home_.path() / "calls" / (name + "." + std::to_string(n));
    auto claim = home_.path() / "calls" / (name + "." + std::to_string(n) + ".claim");
    if (!fs::exists(claim) && !fs::exists(file)) break;
    // A number claimed but not written yet is a call still starting, or one a time limit
    // killed on a busy machine before it wrote its arguments: it is not counted, and it does
    // not hide the calls after it.
    if (!fs::exists(file)) continue;
    std::vector<std::string> args;
    std::string text = read_text(file);
    std::size_t start = 0;
    // Arguments are ended by the record separator, so line feeds inside them survive.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\x1e') {
        args.push_back(text.substr(start, i - start));
        start = i + 1;
      }
    }
    result.push_back(args);
  }
  return result;
}

namespace {

// Whether a child of this process runs a program of `dir` (a script's path is in its
// command line). A child that has ended and waits to be reaped has no command line.
bool child_runs_from(const fs::path& dir) {
  std::string own = std::to_string(::getpid());
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = read_text(entry.path() / "stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state, parent;
    fields >> state >> parent;
    if (parent != own) continue;
    if (read_text(entry.path() / "cmdline").find(dir.string()) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

std::string FakeBin::held_until_released() const {
  return "i=0; while [ ! -e '" + (home_.path() / "released").string() +
         "' ] && [ $i -lt 1500 ]; do /bin/sleep 0.02; i=$((i+1)); done";
}

void FakeBin::release() const {
  write_text(home_.path() / "released", "");
}

bool FakeBin::running() const {
  return child_runs_from(bin_);
}

bool FakeBin::wait_until_idle(std::chrono::milliseconds limit) const {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  if (value)
    ::setenv(name_.c_str(), value->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

FakePath::FakePath(const FakeBin& bin, const std::string& rest)
    : path_("PATH", rest.empty() ? bin.dir().string() : bin.dir().string() + ":" + rest),
      standins_("VESK_STANDINS_DIR", "") {}

std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

}  // namespace vesk::testing
