#include "tools/projects/projects.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>

#include "base/text.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "platform/unique_fd.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kProbeTimeout{200};

// The scanned folder is anyone's: its .git/config may name programs for git to start (an
// fsmonitor, hooks, a signature checker, an external diff, a pager, credential helpers).
// These settings given on the command line win over the folder's, so git reads the
// repository and starts nothing. Content filters are overridden per driver (below); text
// conversions, merge drivers and editors belong to commands the scan never runs.
constexpr const char* kGitSafety[] = {"--no-pager",
                                      "-c",
                                      "core.fsmonitor=false",
                                      "-c",
                                      "core.hooksPath=/dev/null",
                                      "-c",
                                      "log.showSignature=false",
                                      "-c",
                                      "diff.external=",
                                      "-c",
                                      "core.pager=cat",
                                      "-c",
                                      "credential.helper=",
                                      "-c",
                                      "protocol.allow=never",
                                      "--no-optional-locks"};

// No transport at all: a "partial clone" fetches a missing object from its promisor remote
// on its own, and that fetch starts whatever the folder names for the remote (an upload-pack
// command, an ssh command, a remote helper, an ext:: command line). An empty allow list
// refuses every protocol, and, unlike protocol.allow, no protocol.<name>.allow of the
// folder's configuration can lift it. Git 2.39 has no switch that turns lazy fetching off.
const std::pair<const char*, const char*> kGitSafeEnv[] = {
    {"GIT_TERMINAL_PROMPT", "0"}, {"GIT_ALLOW_PROTOCOL", ""}, {"GIT_PROTOCOL_FROM_USER", "0"}};

using EnvPairs = std::vector<std::pair<std::string, std::string>>;
using Clock = std::chrono::steady_clock;

// Submodules are looked into this deep, and this many at most per repository.
constexpr int kMaxSubmoduleDepth = 4;
constexpr std::size_t kMaxSubmodules = 64;

struct GitRun {
  std::string out;
  bool succeeded = false;  // exited with 0
};

// Git's standard output and whether it succeeded; an error for a run that could not start
// or had to be cut short, whose output may be any part of an answer.
Result<GitRun> git(const fs::path& dir, std::vector<std::string> args, Clock::time_point deadline,
                   const EnvPairs& extra = {}) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return fail("git: no time left in the scan");
  args.insert(args.begin(), std::begin(kGitSafety), std::end(kGitSafety));
  args.insert(args.begin(), "git");
  EnvPairs env(std::begin(kGitSafeEnv), std::end(kGitSafeEnv));
  env.insert(env.end(), extra.begin(), extra.end());
  auto r = run_process(
      {.argv = std::move(args), .cwd = dir, .timeout = left, .env_set = std::move(env)});
  if (!r) return std::unexpected(r.error());
  if (r->timed_out) return fail("git: cut short by the scan's time limit");
  return GitRun{std::move(r->out), r->success()};
}

std::string_view out_of(const Result<GitRun>& run) {
  return run ? std::string_view(run->out) : std::string_view();
}

// The NUL-separated items of git's -z output.
template <class F>
void for_each_item(std::string_view rest, F&& each) {
  while (!rest.empty()) {
    auto end = rest.find('\0');
    each(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
}

// A content filter that the folder's configuration defines (filter.<driver>.clean or
// .process, named by its .gitattributes) is a program `git status` starts on changed files.
// Git has no one switch against them, so every driver the configuration names is given
// empty commands, passed through GIT_CONFIG_KEY_n/VALUE_n (driver names may hold anything).
// Reading the configuration itself starts nothing.
// None when the configuration could not be read: git status must not run without them.
std::optional<EnvPairs> filter_overrides(const fs::path& dir, Clock::time_point deadline) {
  auto listed =
      git(dir, {"config", "--null", "--name-only", "--get-regexp", "^filter\\."}, deadline);
  if (!listed) return std::nullopt;
  std::set<std::string> drivers;
  for_each_item(listed->out, [&](std::string_view key) {
    auto last = key.rfind('.');
    if (key.starts_with("filter.") && last != std::string_view::npos && last > 7)
      drivers.emplace(key.substr(7, last - 7));
  });
  EnvPairs env;
  int n = 0;
  for (const auto& driver : drivers) {
    for (const char* field : {"clean", "smudge", "process"}) {
      env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(n), "filter." + driver + "." + field);
      env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(n), "");
      ++n;
    }
    env.emplace_back("GIT_CONFIG_KEY_" + std::to_string(n), "filter." + driver + ".required");
    env.emplace_back("GIT_CONFIG_VALUE_" + std::to_string(n), "false");
    ++n;
  }
  if (n > 0) env.emplace_back("GIT_CONFIG_COUNT", std::to_string(n));
  return env;
}

// The checked-out submodules of the repository at `dir`, from its index.
std::vector<fs::path> submodule_dirs(const fs::path& dir, Clock::time_point deadline) {
  std::vector<fs::path> found;
  auto listed = git(dir, {"ls-files", "-z", "--stage"}, deadline);
  for_each_item(out_of(listed), [&](std::string_view item) {
    if (found.size() >= kMaxSubmodules || !item.starts_with("160000 ")) return;
    auto tab = item.find('\t');
    if (tab == std::string_view::npos) return;
    fs::path relative(item.substr(tab + 1));
    if (relative.is_absolute() ||
        std::any_of(relative.begin(), relative.end(), [](const fs::path& c) { return c == ".."; }))
      return;
    std::error_code ec;
    if (fs::exists(dir / relative / ".git", ec)) found.push_back(dir / relative);
  });
  return found;
}

struct Dirt {
  bool dirty = false;
  bool read = true;  // false when some repository's status could not be read
};

// Whether `git status` lists anything, submodules included. Git would look into a
// submodule itself, but the git it runs there reads the submodule's own configuration, whose
// filter drivers our overrides do not name. So each repository is asked on its own, with the
// overrides of its own configuration, and never made to enter its submodules. `has_commit`:
// the repository has a HEAD commit, so a failing status means it could not be read.
Dirt worktree_dirty(const fs::path& dir, Clock::time_point deadline, bool has_commit,
                    int depth = 0) {
  auto overrides = filter_overrides(dir, deadline);
  if (!overrides) return {false, false};
  auto status =
      git(dir, {"status", "--porcelain", "--ignore-submodules=dirty"}, deadline, *overrides);
  if (!status) return {false, false};
  if (!status->out.empty()) return {true, true};
  Dirt found{false, status->succeeded || !has_commit};
  if (depth >= kMaxSubmoduleDepth) return found;
  for (const auto& sub : submodule_dirs(dir, deadline)) {
    Dirt in_sub = worktree_dirty(sub, deadline, true, depth + 1);
    if (in_sub.dirty) return in_sub;
    found.read = found.read && in_sub.read;
  }
  return found;
}

// Output that is not valid UTF-8 counts as none.
std::string git_text(const Result<GitRun>& answer) {
  if (!answer || !is_valid_utf8(answer->out)) return {};
  return std::string(trim(answer->out));
}

// A run that could not start or was cut short leaves its field unread; so does one that
// failed in a repository with a commit (an object missing, a file git could not open),
// where an empty answer would be false. Outside a repository, or before its first commit,
// git's failure is the answer.
bool unread(const Result<GitRun>& answer, bool has_commit) {
  return !answer || (!answer->succeeded && has_commit);
}

std::string_view strip_repeated(std::string_view text, std::string_view prefix) {
  while (text.starts_with(prefix)) text.remove_prefix(prefix.size());
  return text;
}

// The first `n` characters (not bytes) of valid UTF-8 text.
std::string first_chars(std::string_view text, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t count = 0; i < text.size() && count < n; ++count) {
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return std::string(text.substr(0, i));
}

std::string escape_for_applescript(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '"')
      out += "\\\"";
    else
      out.push_back(c);
  }
  return out;
}

}  // namespace

bool probe_port(std::uint16_t port) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!s) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{s.get(), POLLOUT, 0};
  auto deadline = std::chrono::steady_clock::now() + kProbeTimeout;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    break;
  }
  int error = 0;
  socklen_t len = sizeof error;
  if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
  return error == 0;
}

// Lines of text, each without its line end (a lone "\r" before "\n" included).
template <class F>
void for_each_line(std::string_view text, F&& each) {
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!each(line)) return;
  }
}

std::optional<std::string> first_open_task(std::string_view text) {
  std::optional<std::string> found;
  for_each_line(text, [&](std::string_view line) {
    if (!is_valid_utf8(line)) return false;
    std::string_view t = trim(line);
    if (t.size() >= 5 && t.starts_with("- [ ]")) {
      found = std::string(trim(strip_repeated(t, "- [ ]")));
      return false;
    }
    return true;
  });
  return found;
}

std::optional<std::string> first_state_line(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  std::optional<std::string> found;
  for_each_line(text, [&](std::string_view line) {
    line = trim(line);
    if (line.empty() || line.starts_with("#")) return true;
    line = strip_repeated(strip_repeated(line, "- "), "* ");
    found = first_chars(line, kStateSnippetChars);
    return false;
  });
  return found;
}

std::optional<std::string> read_project_file(const fs::path& dir, const std::string& name) {
  fs::path relative(name);
  if (name.empty() || relative.is_absolute()) return std::nullopt;
  std::error_code ec;
  fs::path root = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  fs::path target = fs::canonical(dir / relative, ec);
  if (ec) return std::nullopt;
  // Compared by components, so "/p/a" is not taken to lie inside "/p/ab".
  auto [in_root, in_target] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
  if (in_root != root.end()) return std::nullopt;
  auto file = open_regular_file(target);
  if (!file) return std::nullopt;
  auto read = read_capped(file->fd, kProjectFileCap);
  if (!read) return std::nullopt;
  // A cut file keeps its whole lines only, so a character split at the cap is not read as
  // invalid text.
  if (read->cut) {
    auto last = read->bytes.rfind('\n');
    read->bytes.resize(last == std::string::npos ? 0 : last + 1);
  }
  return std::move(read->bytes);
}

std::string session_command_line(std::string_view path, std::string_view command) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted.push_back(c);
  }
  quoted += "'";
  return "cd " + quoted + " && " + std::string(command);
}

std::string terminal_script(std::string_view command_line) {
  return "tell application \"Terminal\"\n    activate\n    do script \"" +
         escape_for_applescript(command_line) + "\"\nend tell";
}

Result<ProjectScanResult> scan_project(const std::string& project_id, const std::string& path,
                                       std::optional<std::uint16_t> dev_port,
                                       const std::optional<std::string>& task_file,
                                       const std::optional<std::string>& state_file,
                                       std::chrono::milliseconds git_time) {
  fs::path dir(path);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail("Project path not found: " + path);
  ProjectScanResult r;
  r.project_id = project_id;
  auto deadline = Clock::now() + git_time;
  auto head = git(dir, {"rev-parse", "--verify", "-q", "HEAD"}, deadline);
  bool has_commit = head && head->succeeded;
  auto branch = git(dir, {"branch", "--show-current"}, deadline);
  r.branch = git_text(branch);
  if (unread(branch, has_commit)) r.unread.push_back("branch");
  Dirt dirt = worktree_dirty(dir, deadline, has_commit);
  r.dirty = dirt.dirty;
  if (!dirt.read) r.unread.push_back("dirty");
  auto subject = git(dir, {"log", "-1", "--format=%s"}, deadline);
  r.last_commit_message = git_text(subject);
  if (unread(subject, has_commit)) r.unread.push_back("last_commit_message");
  auto time = git(dir, {"log", "-1", "--format=%cI"}, deadline);
  r.last_commit_time = git_text(time);
  if (unread(time, has_commit)) r.unread.push_back("last_commit_time");
  r.port_alive = dev_port && probe_port(*dev_port);
  auto task_text = read_project_file(dir, task_file ? *task_file : std::string(kDefaultTaskFile));
  if (task_text) r.next_action = first_open_task(*task_text);
  auto state_text =
      read_project_file(dir, state_file ? *state_file : std::string(kDefaultStateFile));
  if (state_text) r.state_snippet = first_state_line(*state_text);
  return r;
}

Result<void> open_terminal_with_command(const std::string& command_line) {
  auto started = start_process({.argv = {"osascript", "-e", terminal_script(command_line)}});
  if (!started) return fail("Failed to open terminal: " + err_to_string(started.error()));
  return {};
}

Result<bool> launch_session(const std::string& path, const std::optional<std::string>& ide,
                            const std::optional<std::string>& dev_command,
                            const std::optional<std::vector<std::string>>& agents) {
  std::string editor = ide ? *ide : std::string(kDefaultEditor);
  auto opened = start_process({.argv = {"open", "-a", editor, path}});
  if (!opened) return fail("Failed to open IDE: " + err_to_string(opened.error()));
  if (dev_command) {
    auto r = open_terminal_with_command(session_command_line(path, *dev_command));
    if (!r) return std::unexpected(r.error());
  }
  if (agents) {
    for (const auto& agent : *agents) {
      auto r = open_terminal_with_command(session_command_line(path, agent));
      if (!r) return std::unexpected(r.error());
    }
  }
  return true;
}

}  // namespace vesk
