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

struct ProcessOptions {
  std::vector<std::string> argv{};
  std::optional<std::filesystem::path> cwd{};
  std::optional<std::chrono::milliseconds> timeout{};
  std::vector<std::pair<std::string, std::string>> env_set{};
  std::vector<std::string> env_unset{};
  // Written to the child's standard input, which is then closed; without it the child reads
  // from /dev/null.
  std::optional<std::string> stdin_text{};
  // At most this many bytes of each stream are kept; the rest is read and dropped, so a
  // child that prints without end costs no more memory than this.
  std::size_t output_cap = kDefaultOutputCap;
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
// killed and `timed_out` is set.
Result<ProcessResult> run_process(const ProcessOptions& options);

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
