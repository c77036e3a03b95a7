#pragma once
// Child processes with an argument list: never through a shell.
//
// On Linux the folder of our stand-ins for the macOS programs (`standins` beside the
// executable, or VESK_STANDINS_DIR when set; an empty VESK_STANDINS_DIR turns it off) goes
// first on every child's search path, and the program itself is looked up on that path.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace vesk {

// Every caller cuts far below this; it bounds a child that prints without end.
inline constexpr std::size_t kDefaultOutputCap = std::size_t{8} << 20;
// Every run has a time limit: a caller that names none gets this one.
inline constexpr std::chrono::milliseconds kDefaultProcessTimeout{30000};

struct ProcessOptions {
  std::vector<std::string> argv{};
  std::optional<std::filesystem::path> cwd{};
  // The run's limit: past it the child and its process group are killed.
  std::chrono::milliseconds timeout = kDefaultProcessTimeout;
  std::vector<std::pair<std::string, std::string>> env_set{};
  std::vector<std::string> env_unset{};
  // Written to the child's standard input, which is then closed; without it the child reads
  // from /dev/null.
  std::optional<std::string> stdin_text{};
  // At most this many bytes of each stream are kept; the rest is read and dropped, so a
  // child that prints without end costs no more memory than this.
  std::size_t output_cap = kDefaultOutputCap;
  // start_process only: the child is killed when the thread that started it ends (the
  // application exiting or crashing included). A child of run_process always is.
  bool ends_with_parent = false;
};

struct ProcessResult {
  bool exited = false;  // ended by exit(); false when a signal ended it
  int exit_code = -1;
  int term_signal = 0;  // the signal that ended it, when one did
  bool timed_out = false;
  std::string out;  // raw bytes; decode with utf8_lossy
  std::string err;
  bool out_cut = false;  // more was printed than `output_cap` kept
  bool err_cut = false;
  bool success() const { return exited && exit_code == 0; }
};

// Starts the program, feeds its standard input, drains standard output and error together
// and waits for it. ErrorKind::Io when it cannot be started (the program is not found, not
// executable, the folder is missing). On a time-out the child's whole process group is
// killed and `timed_out` is set. The run ends when the child does: what it left running
// that still holds its streams is not waited for. The child is killed if we die first.
Result<ProcessResult> run_process(const ProcessOptions& options);

// As run_process, but a run stopped at its time limit is an error that names the program:
// "docker did not finish within 15 s and was stopped".
Result<ProcessResult> run_process_in_time(const ProcessOptions& options);

// As run_process_in_time, but a program that cannot be started gives none, for the commands
// that answer without it.
Result<std::optional<ProcessResult>> run_process_if_present(const ProcessOptions& options);

// The error of a run stopped at its limit, as run_process_in_time gives it.
Error process_timeout_error(const ProcessOptions& options);

// Starts the program in a session of its own, its standard streams on /dev/null, and
// returns its pid at once. The child is reaped when it ends, so it never lingers as a zombie.
Result<int> start_process(const ProcessOptions& options);

// The program's full path as the children's search path finds it.
std::optional<std::filesystem::path> find_in_path(std::string_view name);

// The search path the children get: the stand-ins folder (when there is one) before `base`.
std::string child_search_path(std::string_view base);

// The stand-ins folder in use, if any.
std::optional<std::filesystem::path> standins_dir();

}  // namespace vesk
