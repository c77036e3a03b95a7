#include "lib/startup.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/text.h"
#include "lib/backup.h"
#include "lib/db.h"
#include "platform/private_files.h"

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

}  // namespace

namespace {

// Files an interrupted command left in the data directory: the copies a restore renames
// into place (vesk.db.restore-<id>, audit.log.restore-<id> and their side files), the
// temporary files of the wallet key and of the restore journal (<name>.tmp.XXXXXX), and
// backup folders an export or a snapshot was still filling (backups/.partial-<id>). None is
// ever read. A second copy of the app may be writing one right now, so only those untouched
// for a while are taken for leftovers.
constexpr auto kLeftoverAge = std::chrono::minutes(10);

template <class Ours>
void remove_old_entries(const std::filesystem::path& dir, Ours&& ours) {
  namespace fs = std::filesystem;
  auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code meta;
    if (!ours(it->path().filename().string(), it->is_directory(meta)) || meta) continue;
    auto written = it->last_write_time(meta);
    if (meta || now - written <= kLeftoverAge) continue;
    std::error_code gone;
    fs::remove_all(it->path(), gone);
  }
}

void remove_leftovers(const std::filesystem::path& data_dir) {
  remove_old_entries(data_dir, [](const std::string& name, bool is_dir) {
    return !is_dir &&
           (name.starts_with("vesk.db.restore-") || name.starts_with("audit.log.restore-") ||
            name.starts_with("wallet.key.enc.tmp") || name.starts_with("restore.swap.tmp"));
  });
  remove_old_entries(data_dir / "backups", [](const std::string& name, bool is_dir) {
    return is_dir && name.starts_with(kPartialBackupPrefix);
  });
}

}  // namespace

Result<std::unique_ptr<AppState>> init_app_state() {
  auto home = TRY(home_dir());
  AppPaths paths;
  // An empty HOME is used as it is: the data directory then lands in the working folder.
  paths.data_dir = home.empty() ? std::filesystem::path(".vesk-v2") : home / ".vesk-v2";
  TRY(make_dirs(paths.data_dir, kPrivateDirMode));
  TRY(finish_interrupted_restore(paths.data_dir));
  remove_leftovers(paths.data_dir);
  paths.db_path = paths.data_dir / "vesk.db";
  paths.attachments_dir = paths.data_dir / "attachments";
  paths.audit_log_path = paths.data_dir / "audit.log";
  TRY(make_dirs(paths.attachments_dir, kPrivateDirMode));
  TRY(create_private_file_if_missing(paths.audit_log_path));
  // SQLite gives its -wal and -shm files the database file's mode, so creating the file
  // private here keeps all three private.
  TRY(create_private_file_if_missing(paths.db_path));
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
