#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/unique_fd.h"

extern char** environ;

namespace vesk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kDefaultPath = "/usr/bin:/bin";

struct Pipe {
  UniqueFd read;
  UniqueFd write;
};

Result<Pipe> make_pipe() {
  int fds[2];
  // Close-on-exec, so a child started at the same time by another thread does not keep
  // our ends open (which would hold off the end of file we wait for).
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(io_error(errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

class SpawnAttr {
 public:
  SpawnAttr() { ::posix_spawnattr_init(&attr_); }
  ~SpawnAttr() { ::posix_spawnattr_destroy(&attr_); }
  SpawnAttr(const SpawnAttr&) = delete;
  SpawnAttr& operator=(const SpawnAttr&) = delete;
  posix_spawnattr_t* get() { return &attr_; }

 private:
  posix_spawnattr_t attr_;
};

bool is_executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

std::optional<fs::path> search(std::string_view name, std::string_view path_list) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    fs::path p(name);
    if (is_executable_file(p)) return p;
    return std::nullopt;
  }
  std::size_t start = 0;
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == std::string_view::npos) end = path_list.size();
    std::string_view dir = path_list.substr(start, end - start);
    // An empty entry would mean the current folder; we never search that.
    if (!dir.empty()) {
      fs::path candidate = fs::path(dir) / name;
      if (is_executable_file(candidate)) return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::string_view name_of(std::string_view entry) {
  auto eq = entry.find('=');
  return eq == std::string_view::npos ? entry : entry.substr(0, eq);
}

struct ChildEnv {
  std::vector<std::string> entries;
  std::string path;
};

ChildEnv child_environment(const ProcessOptions& options) {
  ChildEnv env;
  std::optional<std::string> base_path;
  bool path_unset = false;
  for (const auto& name : options.env_unset)
    if (name == "PATH") path_unset = true;
  if (!path_unset) {
    if (const char* p = std::getenv("PATH")) base_path = p;
  }
  for (const auto& [name, value] : options.env_set)
    if (name == "PATH") base_path = value;

  auto dropped = [&](std::string_view name) {
    if (name == "PATH") return true;
    for (const auto& n : options.env_unset)
      if (n == name) return true;
    for (const auto& kv : options.env_set)
      if (kv.first == name) return true;
    return false;
  };
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    if (!dropped(name_of(entry))) env.entries.emplace_back(entry);
  }
  for (const auto& [name, value] : options.env_set)
    if (name != "PATH") env.entries.push_back(name + "=" + value);
  env.path = child_search_path(base_path ? *base_path : kDefaultPath);
  env.entries.push_back("PATH=" + env.path);
  return env;
}

std::vector<char*> c_strings(std::vector<std::string>& items) {
  std::vector<char*> out;
  out.reserve(items.size() + 1);
  for (auto& s : items) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct Prepared {
  std::string program;
  std::vector<std::string> argv;
  ChildEnv env;
};

Result<Prepared> prepare(const ProcessOptions& options) {
  if (options.argv.empty() || options.argv.front().empty())
    return std::unexpected(io_error(EINVAL));
  Prepared p;
  p.env = child_environment(options);
  auto found = search(options.argv.front(), p.env.path);
  if (!found) return std::unexpected(io_error(ENOENT));
  if (options.cwd) {
    std::error_code ec;
    if (!fs::is_directory(*options.cwd, ec)) return std::unexpected(io_error(ENOENT));
  }
  p.program = found->string();
  p.argv = options.argv;
  return p;
}

// The child starts with every signal at its default and none blocked, whatever the
// application (or the web view) did with its own.
void reset_signals(SpawnAttr& attr, short& flags) {
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(attr.get(), &none);
  sigset_t all;
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  ::posix_spawnattr_setsigdefault(attr.get(), &all);
  flags |= POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
}

// Writing to a child that has already closed its input must not kill us with SIGPIPE: the
// signal is blocked on this thread while we write, and a pending one is taken back after.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SigpipeBlock() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGPIPE) == 1) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, SIGPIPE);
      timespec zero{0, 0};
      ::sigtimedwait(&set, nullptr, &zero);
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t old_;
  bool was_pending_ = false;
};

// Reads what is there, keeping at most `cap` bytes in `into` (`cut` tells that more came);
// false once the pipe reached its end.
bool drain(int fd, std::string& into, std::size_t cap, bool& cut) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      auto got = static_cast<std::size_t>(n);
      auto room = cap > into.size() ? cap - into.size() : 0;
      into.append(buf, std::min(got, room));
      if (got > room) cut = true;
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
    return false;
  }
}

void fill_status(ProcessResult& result, int status) {
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.term_signal = WTERMSIG(status);
  }
}

int remaining_ms(std::optional<Clock::time_point> deadline) {
  if (!deadline) return -1;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

std::optional<fs::path> standins_dir() {
  if (const char* dir = std::getenv("VESK_STANDINS_DIR")) {
    if (!*dir) return std::nullopt;
    return fs::path(dir);
  }
#ifdef __linux__
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  fs::path dir = exe.parent_path() / "standins";
  if (fs::is_directory(dir, ec)) return dir;
#endif
  return std::nullopt;
}

std::string child_search_path(std::string_view base) {
  auto dir = standins_dir();
  if (!dir) return std::string(base);
  if (base.empty()) return dir->string();
  return dir->string() + ":" + std::string(base);
}

std::optional<fs::path> find_in_path(std::string_view name) {
  const char* p = std::getenv("PATH");
  return search(name, child_search_path(p ? p : kDefaultPath));
}

Result<ProcessResult> run_process(const ProcessOptions& options) {
  Prepared prep = TRY(prepare(options));
  Pipe out = TRY(make_pipe());
  Pipe err = TRY(make_pipe());
  std::optional<Pipe> in;
  if (options.stdin_text) in = TRY(make_pipe());

  FileActions actions;
  if (in) {
    ::posix_spawn_file_actions_adddup2(actions.get(), in->read.get(), 0);
  } else {
    ::posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
  }
  ::posix_spawn_file_actions_adddup2(actions.get(), out.write.get(), 1);
  ::posix_spawn_file_actions_adddup2(actions.get(), err.write.get(), 2);
  std::string cwd;
  if (options.cwd) {
    cwd = options.cwd->string();
    ::posix_spawn_file_actions_addchdir_np(actions.get(), cwd.c_str());
  }

  SpawnAttr attr;
  short flags = POSIX_SPAWN_SETPGROUP;
  // A group of its own, so that a time-out can end the child and everything it started.
  ::posix_spawnattr_setpgroup(attr.get(), 0);
  reset_signals(attr, flags);
  ::posix_spawnattr_setflags(attr.get(), flags);

  auto argv = c_strings(prep.argv);
  auto envp = c_strings(prep.env.entries);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, prep.program.c_str(), actions.get(), attr.get(), argv.data(),
                          envp.data());
  if (rc != 0) return std::unexpected(io_error(rc));

  out.write.reset();
  err.write.reset();
  if (in) in->read.reset();

  std::optional<Clock::time_point> deadline;
  if (options.timeout) deadline = Clock::now() + *options.timeout;

  ProcessResult result;
  std::optional<SigpipeBlock> sigpipe;
  std::string_view to_write;
  if (in) {
    sigpipe.emplace();
    to_write = *options.stdin_text;
    set_nonblocking(in->write.get());
    if (to_write.empty()) in->write.reset();
  }
  set_nonblocking(out.read.get());
  set_nonblocking(err.read.get());

  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open || (in && in->write)) {
    pollfd fds[3];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) out_i = n, fds[n++] = {out.read.get(), POLLIN, 0};
    if (err_open) err_i = n, fds[n++] = {err.read.get(), POLLIN, 0};
    if (in && in->write) in_i = n, fds[n++] = {in->write.get(), POLLOUT, 0};
    int wait = remaining_ms(deadline);
    if (deadline && wait == 0) {
      result.timed_out = true;
      break;
    }
    int ready = ::poll(fds, static_cast<nfds_t>(n), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) continue;
    if (out_i >= 0 && fds[out_i].revents)
      out_open = drain(out.read.get(), result.out, options.output_cap, result.out_cut);
    if (err_i >= 0 && fds[err_i].revents)
      err_open = drain(err.read.get(), result.err, options.output_cap, result.err_cut);
    if (in_i >= 0 && fds[in_i].revents) {
      if (fds[in_i].revents & (POLLERR | POLLHUP)) {
        in->write.reset();
      } else {
        ssize_t w = ::write(in->write.get(), to_write.data(), to_write.size());
        if (w > 0) {
          to_write.remove_prefix(static_cast<std::size_t>(w));
          if (to_write.empty()) in->write.reset();
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
          in->write.reset();
        }
      }
    }
  }
  if (in) in->write.reset();

  int status = 0;
  if (!result.timed_out && deadline) {
    // The streams ended; the child may still be running until the deadline.
    for (;;) {
      pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        fill_status(result, status);
        return result;
      }
      if (r < 0 && errno != EINTR) return result;
      if (remaining_ms(deadline) == 0) {
        result.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  if (result.timed_out) ::kill(-pid, SIGKILL);
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  fill_status(result, status);
  if (result.timed_out) {
    // Keep what the killed group had already written.
    if (out_open) drain(out.read.get(), result.out, options.output_cap, result.out_cut);
    if (err_open) drain(err.read.get(), result.err, options.output_cap, result.err_cut);
  }
  return result;
}

Result<int> start_process(const ProcessOptions& options) {
  Prepared prep = TRY(prepare(options));
  FileActions actions;
  std::string cwd;
  if (options.cwd) {
    cwd = options.cwd->string();
    ::posix_spawn_file_actions_addchdir_np(actions.get(), cwd.c_str());
  }
  // Nobody reads a started child's streams. Handing it ours would let a long-lived child
  // hold our stdout and stderr open, so whoever waits for their end (a terminal pipe, a test
  // runner) would wait for the child too.
  for (int fd : {0, 1, 2}) {
    ::posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null",
                                       fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  SpawnAttr attr;
  // A session of its own: the editor or terminal we start outlives a Ctrl+C in the
  // terminal that started us.
  short flags = POSIX_SPAWN_SETSID;
  reset_signals(attr, flags);
  ::posix_spawnattr_setflags(attr.get(), flags);

  auto argv = c_strings(prep.argv);
  auto envp = c_strings(prep.env.entries);
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, prep.program.c_str(), actions.get(), attr.get(), argv.data(),
                          envp.data());
  if (rc != 0) return std::unexpected(io_error(rc));
  // One waiter per child reaps exactly that child: we must not wait for any pid but our own
  // (the web view reaps its own children) nor ignore SIGCHLD for the whole process.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return static_cast<int>(pid);
}

}  // namespace vesk
