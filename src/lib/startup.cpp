#include "lib/startup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/text.h"
#include "lib/db.h"

namespace vesk {
namespace {

std::optional<std::string> env_text(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !is_valid_utf8(v)) return std::nullopt;
  return std::string(v);
}

Result<std::filesystem::path> home_dir() {
  if (auto home = env_text("HOME")) return std::filesystem::path(*home);
  if (auto profile = env_text("USERPROFILE")) return std::filesystem::path(*profile);
  return fail("Unable to resolve home directory");
}

// The data directory holds keys, messages and the audit log: only its owner may read it.
constexpr unsigned kPrivateDir = 0700;
constexpr unsigned kPrivateFile = 0600;

Result<void> create_empty_if_missing(const std::filesystem::path& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) return {};
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFile);
  if (fd < 0) return std::unexpected(io_error(errno));
  ::close(fd);
  return {};
}

}  // namespace

Result<void> make_dirs(const std::filesystem::path& dir, unsigned mode) {
  std::filesystem::path partial;
  auto last = std::prev(dir.end());
  for (auto it = dir.begin(); it != dir.end(); ++it) {
    partial /= *it;
    if (it->empty()) continue;
    unsigned m = (it == last) ? mode : 0777;
    if (::mkdir(partial.c_str(), m) == 0) continue;
    int err = errno;
    struct stat st;
    if (err == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return std::unexpected(io_error(err));
  }
  return {};
}

namespace {

// Files an interrupted command left in the data directory: the copies a restore renames
// into place (vesk.db.restore-<id>, audit.log.restore-<id> and their side files) and the
// temporary files of the wallet key (wallet.key.enc.tmp.XXXXXX). None is ever read. A
// second copy of the app may be writing one right now, so only those untouched for a while
// are taken for leftovers.
constexpr auto kLeftoverAge = std::chrono::minutes(10);

void remove_leftovers(const std::filesystem::path& data_dir) {
  namespace fs = std::filesystem;
  auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  fs::directory_iterator it(data_dir, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    bool ours = name.starts_with("vesk.db.restore-") || name.starts_with("audit.log.restore-") ||
                name.starts_with("wallet.key.enc.tmp");
    std::error_code meta;
    if (!ours || it->is_directory(meta)) continue;
    auto written = it->last_write_time(meta);
    if (!meta && now - written > kLeftoverAge) ::unlink(it->path().c_str());
  }
}

}  // namespace

Result<std::unique_ptr<AppState>> init_app_state() {
  auto home = TRY(home_dir());
  AppPaths paths;
  // An empty HOME is used as it is: the data directory then lands in the working folder.
  paths.data_dir = home.empty() ? std::filesystem::path(".vesk-v2") : home / ".vesk-v2";
  TRY(make_dirs(paths.data_dir, kPrivateDir));
  remove_leftovers(paths.data_dir);
  paths.db_path = paths.data_dir / "vesk.db";
  paths.attachments_dir = paths.data_dir / "attachments";
  paths.audit_log_path = paths.data_dir / "audit.log";
  TRY(make_dirs(paths.attachments_dir, kPrivateDir));
  TRY(create_empty_if_missing(paths.audit_log_path));
  // SQLite gives its -wal and -shm files the database file's mode, so creating the file
  // private here keeps all three private.
  TRY(create_empty_if_missing(paths.db_path));
  TRY(migrate(paths.db_path));
  bool online = false;
  {
    auto db = TRY(open_db(paths.db_path));
    auto value = get_setting(db, "online_mode");
    online = value && value->has_value() && **value == "true";
  }
  return std::make_unique<AppState>(std::move(paths), online);
}

}  // namespace vesk
