/*
 * Builds the surroundings tests run in: temporary folders, an AppState over a migrated database,
 * and child processes whose three streams are files. run_invoke prepares the environment and the
 * request lines, then run_program starts the program, waits for it and collects its output, exit
 * code and peak memory. A failed setup step that is checked throws runtime_error, while removing a
 * folder ignores errors.
 */
#include "support/temp_home.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "lib/db.h"
#include "support/fake_credentials.h"

namespace vesk::testing {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vesk-home-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable buffer, and path_ must be
  // taken after the call.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempHome::~TempHome() {
  // With an error_code the removal reports failure instead of throwing, which a destructor must
  // not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::unique_ptr<AppState> make_state(const TempHome& home) {
  AppPaths paths;
  paths.data_dir = home.data_dir();
  paths.db_path = paths.data_dir / "vesk.db";
  paths.attachments_dir = paths.data_dir / "attachments";
  paths.audit_log_path = paths.data_dir / "audit.log";
  // This also creates the data directory as the parent, so it must come before the log and the
  // database are opened there.
  std::filesystem::create_directories(paths.attachments_dir);
  std::ofstream(paths.audit_log_path, std::ios::app).close();
  if (!migrate(paths.db_path)) throw std::runtime_error("migrate failed");
  auto state = std::make_unique<AppState>(paths, false);
  // Tests run side by side: each state keeps its keys to itself, never in a real keyring.
  use_fake_credentials(*state);
  return state;
}

std::vector<std::string> ProcessOutput::lines() const {
  std::vector<std::string> result;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ProcessOutput run_program(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env, const std::string& input) {
  TempHome io;  // scratch folder for the three streams
  auto in_path = (io.path() / "in").string();
  auto out_path = (io.path() / "out").string();
  auto err_path = (io.path() / "err").string();
  // The temporary stream closes at the end of this statement, so the input is complete on disk
  // before the child opens it. Since output goes to files too, a child that prints a lot cannot
  // block on a full pipe while the parent only waits.
  std::ofstream(in_path, std::ios::binary) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);

  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // All strings are stored before any pointer to them is taken; a vector that grew afterwards
  // would move them and leave envp dangling.
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid;
  ProcessOutput result;
  // posix_spawn does not search PATH, so argv must start with a path to the program.
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.peak_rss_kib = usage.ru_maxrss;
  // Follows the shell's convention: exit(3) gives 3, and death by signal 9 gives 128 + 9 = 137.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = slurp(out_path);
  result.err = slurp(err_path);
  return result;
}

ProcessOutput run_invoke(const std::filesystem::path& home,
                         const std::vector<std::string>& requests,
                         std::map<std::string, std::string> env) {
  // emplace leaves an existing key alone, so values passed by the caller win over these defaults.
  env.emplace("HOME", home.string());
  // A credential store of this test's own, kept beside the data directory; a test that
  // wants the real Secret Service sets VESK_INVOKE_CREDENTIALS to "" and passes the bus.
  env.emplace("VESK_INVOKE_CREDENTIALS", (home / "credentials.json").string());
  if (const char* path = std::getenv("PATH")) env.emplace("PATH", path);
  std::string input;
  for (const auto& r : requests) input += r + "\n";
  return run_program({VESK_INVOKE_PATH}, env, input);
}

}  // namespace vesk::testing
