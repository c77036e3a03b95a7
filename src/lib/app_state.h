#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "lib/guarded.h"
#include "platform/credentials.h"
#include "platform/sysinfo.h"

namespace vesk {

inline constexpr const char* kKeychainService = "gdhc.qxqmipq";

// Where the data directory's files live; fixed once start-up has resolved the home folder.
struct AppPaths {
  std::filesystem::path data_dir;
  std::filesystem::path db_path;
  std::filesystem::path attachments_dir;
  std::filesystem::path audit_log_path;
};

// The back end's one piece of shared memory, built once by start-up and lent to every
// command that takes it.
struct AppState {
  AppState(AppPaths paths, bool online)
      : data_dir(std::move(paths.data_dir)),
        db_path(std::move(paths.db_path)),
        attachments_dir(std::move(paths.attachments_dir)),
        audit_log_path(std::move(paths.audit_log_path)),
        online_mode(online) {}

  const std::filesystem::path data_dir;
  const std::filesystem::path db_path;
  const std::filesystem::path attachments_dir;
  const std::filesystem::path audit_log_path;
  const std::string keychain_service = kKeychainService;
  Guarded<bool> locked{true};
  Guarded<bool> online_mode;
  Guarded<std::uint64_t> active_agent_runs{0};
  // The process tables of earlier listings, which the next one measures CPU use from.
  Guarded<sysinfo::ProcessHistory> process_history{{}};
  // Where the master key and the wallet key are kept; tests put a fake here.
  CredentialStore credentials = secret_service_credentials();
};

}  // namespace vesk
