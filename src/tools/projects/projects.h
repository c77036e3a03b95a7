#pragma once
// A status card of a local project (git, its development port, its task and state files), and
// the start of a working session on it (the editor and one terminal per command).

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct ProjectScanResult {
  std::string project_id;
  std::string branch;
  bool dirty = false;
  std::string last_commit_message;
  std::string last_commit_time;
  std::optional<std::string> next_action;
  std::optional<std::string> state_snippet;
  bool port_alive = false;
  // The git fields that could not be read (git missing, cut short by the scan's time limit,
  // or failing in a repository that has a commit), so that their empty values are not taken
  // for answers; empty when every one was read.
  std::vector<std::string> unread;
};
inline constexpr auto fields_of(const ProjectScanResult*) {
  return std::tuple{field("project_id", &ProjectScanResult::project_id),
                    field("branch", &ProjectScanResult::branch),
                    field("dirty", &ProjectScanResult::dirty),
                    field("last_commit_message", &ProjectScanResult::last_commit_message),
                    field("last_commit_time", &ProjectScanResult::last_commit_time),
                    field("next_action", &ProjectScanResult::next_action),
                    field("state_snippet", &ProjectScanResult::state_snippet),
                    field("port_alive", &ProjectScanResult::port_alive),
                    field("unread", &ProjectScanResult::unread)};
}

inline constexpr std::string_view kDefaultTaskFile = "tasks/todo.md";
inline constexpr std::string_view kDefaultStateFile = "PROJECT_STATE.md";
inline constexpr std::string_view kDefaultEditor = "Cursor";
inline constexpr std::size_t kStateSnippetChars = 120;
inline constexpr std::size_t kProjectFileCap = 64 * 1024;

// The scanned folder can hold FIFOs or device files where git reads (.mailmap, .gitignore,
// .git/HEAD, an excludes file), and git waits on them for ever: every git run of one scan
// shares `git_time`, and a run cut short counts as no answer.
inline constexpr std::chrono::milliseconds kScanGitTime{10000};

Result<ProjectScanResult> scan_project(const std::string& project_id, const std::string& path,
                                       std::optional<std::uint16_t> dev_port,
                                       const std::optional<std::string>& task_file,
                                       const std::optional<std::string>& state_file,
                                       std::chrono::milliseconds git_time = kScanGitTime);

Result<bool> launch_session(const std::string& path, const std::optional<std::string>& ide,
                            const std::optional<std::string>& dev_command,
                            const std::optional<std::vector<std::string>>& agents);

// Starts a Terminal window that runs the shell command line.
Result<void> open_terminal_with_command(const std::string& command_line);

// The pieces, exposed for tests.
bool probe_port(std::uint16_t port);
std::optional<std::string> first_open_task(std::string_view text);
std::optional<std::string> first_state_line(std::string_view text);
// The text of a file the scan names: `name` relative, inside `dir` once links are resolved,
// a regular file; at most kProjectFileCap bytes (whole lines). nullopt for anything else,
// as for a missing file.
std::optional<std::string> read_project_file(const std::filesystem::path& dir,
                                             const std::string& name);
// "cd '<path>' && <command>", the path quoted for the shell as one word.
std::string session_command_line(std::string_view path, std::string_view command);
std::string terminal_script(std::string_view command_line);

}  // namespace vesk
