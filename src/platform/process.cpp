#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
  UniqueFd ends[2] = {UniqueFd(fds[0]), UniqueFd(fds[1])};
  // With one of our standard streams closed a pipe could land on 0, 1 or 2, where the
  // child's own streams are put: it is moved above them.
  for (auto& end : ends) {
    if (end.get() > 2) continue;
    int moved = ::fcntl(end.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) return std::unexpected(io_error(errno));
    end = UniqueFd(moved);
  }
  return Pipe{std::move(ends[0]), std::move(ends[1])};
}

void set_nonblocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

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

// What the child is given: its three streams (-1 for /dev/null), its folder, and how it is
// set apart from us.
struct ChildSetup {
  int streams[3] = {-1, -1, -1};
  const char* cwd = nullptr;
  bool new_session = false;  // else a process group of its own
  bool ends_with_parent = false;
};

// Runs in the forked child, so it makes only async-signal-safe calls. A failure is written
// to `report` (closed on exec, so the parent reads nothing when the program started).
[[noreturn]] void exec_child(const char* program, char* const* argv, char* const* envp,
                             const ChildSetup& setup, pid_t parent, int report) {
  auto fail = [report](int error) {
    while (::write(report, &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  };
  if (setup.ends_with_parent) {
    // SIGKILL when the thread that started us ends, however the application ends; a parent
    // already gone before the call would never send it.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) fail(errno);
    if (::getppid() != parent) ::_exit(127);
  }
  // A group of its own, so that a time-out can end the child and everything it started.
  if (setup.new_session ? ::setsid() < 0 : ::setpgid(0, 0) != 0) fail(errno);
  // Every signal at its default and none blocked, whatever the application (or the web
  // view) did with its own.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int fd = 0; fd < 3; ++fd) {
    int from = setup.streams[fd];
    if (from < 0) from = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (from < 0 || ::dup2(from, fd) < 0) fail(errno);
    if (from > 2 && from != setup.streams[fd]) ::close(from);
  }
  if (setup.cwd && ::chdir(setup.cwd) != 0) fail(errno);
  ::execve(program, argv, envp);
  fail(errno);
  ::_exit(127);
}

// Forks and execs; the program's pid, or the error that kept it from starting.
Result<pid_t> spawn(Prepared& prep, const ChildSetup& setup) {
  auto argv = c_strings(prep.argv);
  auto envp = c_strings(prep.env.entries);
  Pipe report = TRY(make_pipe());
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(io_error(errno));
  if (pid == 0)
    exec_child(prep.program.c_str(), argv.data(), envp.data(), setup, parent, report.write.get());
  report.write.reset();
  int error = 0;
  ssize_t n;
  while ((n = ::read(report.read.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n == static_cast<ssize_t>(sizeof error)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(io_error(error));
  }
  return pid;
}

// A descriptor that polls readable once the child has ended (not yet reaped); invalid where
// the kernel has none, and then the child is looked at between polls instead.
UniqueFd watch_exit(pid_t pid) {
#ifdef SYS_pidfd_open
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return UniqueFd();
#endif
}

bool has_ended(pid_t pid, const UniqueFd& watch) {
  if (watch) {
    pollfd fd{watch.get(), POLLIN, 0};
    return ::poll(&fd, 1, 0) > 0;
  }
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Without an exit descriptor, this is how often the child is looked at.
constexpr int kExitCheckMs = 10;
// One drain takes at most this much before the time limit is looked at again, so a child
// that prints without pause cannot keep us reading past it.
constexpr std::size_t kDrainSlice = std::size_t{1} << 20;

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

// Reads what is there, up to `slice` bytes, keeping at most `cap` bytes in `into` (`cut`
// tells that more came); false once the pipe reached its end.
bool drain(int fd, std::string& into, std::size_t cap, bool& cut, std::size_t slice = kDrainSlice) {
  char buf[65536];
  for (std::size_t taken = 0; taken < slice;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      auto got = static_cast<std::size_t>(n);
      taken += got;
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
  return true;
}

void fill_status(ProcessResult& result, int status) {
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.term_signal = WTERMSIG(status);
  }
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, 1'000'000));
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

  std::string cwd = options.cwd ? options.cwd->string() : std::string();
  ChildSetup setup;
  setup.streams[0] = in ? in->read.get() : -1;
  setup.streams[1] = out.write.get();
  setup.streams[2] = err.write.get();
  setup.cwd = options.cwd ? cwd.c_str() : nullptr;
  setup.ends_with_parent = true;
  pid_t pid = TRY(spawn(prep, setup));
  UniqueFd exit_watch = watch_exit(pid);

  out.write.reset();
  err.write.reset();
  if (in) in->read.reset();

  auto limit = std::max(options.timeout, std::chrono::milliseconds(0));
  Clock::time_point deadline = Clock::now() + limit;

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
  // The run ends with the child, not with its streams: a process it left behind may hold
  // them open for as long as it likes.
  while (!has_ended(pid, exit_watch)) {
    int wait = remaining_ms(deadline);
    if (wait == 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[4];
    int n = 0;
    int out_i = -1, err_i = -1, in_i = -1;
    if (out_open) out_i = n, fds[n++] = {out.read.get(), POLLIN, 0};
    if (err_open) err_i = n, fds[n++] = {err.read.get(), POLLIN, 0};
    if (in && in->write) in_i = n, fds[n++] = {in->write.get(), POLLOUT, 0};
    if (exit_watch)
      fds[n++] = {exit_watch.get(), POLLIN, 0};
    else
      wait = std::min(wait, kExitCheckMs);
    int ready = ::poll(fds, static_cast<nfds_t>(n), wait);
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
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

  if (result.timed_out) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);  // also when it left its group
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  fill_status(result, status);
  // What the child wrote before it ended is in the pipes; a process it left behind may
  // still be writing, so this takes one pipe's worth at most.
  constexpr std::size_t kLast = std::size_t{1} << 20;
  if (out_open) drain(out.read.get(), result.out, options.output_cap, result.out_cut, kLast);
  if (err_open) drain(err.read.get(), result.err, options.output_cap, result.err_cut, kLast);
  return result;
}

Error process_timeout_error(const ProcessOptions& options) {
  std::string name = options.argv.empty() ? std::string() : options.argv.front();
  if (auto slash = name.rfind('/'); slash != std::string::npos) name.erase(0, slash + 1);
  auto ms = options.timeout.count();
  std::string limit =
      ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return Error{ErrorKind::Io, name + " did not finish within " + limit + " and was stopped"};
}

Result<ProcessResult> run_process_in_time(const ProcessOptions& options) {
  auto result = TRY(run_process(options));
  if (result.timed_out) return std::unexpected(process_timeout_error(options));
  return result;
}

Result<std::optional<ProcessResult>> run_process_if_present(const ProcessOptions& options) {
  auto result = run_process(options);
  if (!result) return std::nullopt;
  if (result->timed_out) return std::unexpected(process_timeout_error(options));
  return std::move(*result);
}

Result<int> start_process(const ProcessOptions& options) {
  Prepared prep = TRY(prepare(options));
  std::string cwd = options.cwd ? options.cwd->string() : std::string();
  // Nobody reads a started child's streams. Handing it ours would let a long-lived child
  // hold our stdout and stderr open, so whoever waits for their end (a terminal pipe, a test
  // runner) would wait for the child too.
  ChildSetup setup;
  setup.cwd = options.cwd ? cwd.c_str() : nullptr;
  // A session of its own: the editor or terminal we start outlives a Ctrl+C in the
  // terminal that started us.
  setup.new_session = true;
  setup.ends_with_parent = options.ends_with_parent;
  pid_t pid = TRY(spawn(prep, setup));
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
