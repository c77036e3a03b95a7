#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/app_state.h"

namespace vesk::testing {

// A fresh folder that stands in for the user's home; removed with everything in it.
class TempHome {
 public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path data_dir() const { return path_ / ".vesk-v2"; }

 private:
  std::filesystem::path path_;
};

// A migrated data directory under `home` and an AppState over it (locked, offline), with
// an empty in-memory credential store (use_fake_credentials in fake_credentials.h gives
// a test a handle on it).
std::unique_ptr<AppState> make_state(const TempHome& home);

struct ProcessOutput {
  int exit_code = -1;
  std::string out;
  std::string err;
  long peak_rss_kib = 0;                   // the program's largest resident size
  std::vector<std::string> lines() const;  // stdout split into lines
};

// The peak a driver run stays under when its reads are bounded. A sanitized build's shadow
// memory and freed-memory quarantine make the same run several times larger.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr long kBoundedPeakRssKib = 1024 * 1024;
#else
inline constexpr long kBoundedPeakRssKib = 256 * 1024;
#endif

// Runs a program with exactly the given environment (nothing inherited) and stdin text.
ProcessOutput run_program(const std::vector<std::string>& argv,
                          const std::map<std::string, std::string>& env, const std::string& input);

// Runs build/vesk-invoke with HOME set to `home` (plus extra variables) and one request
// per line of `requests`. Its credential store is a fake kept in home/credentials.json
// (see fake_credentials.h's file_store) unless `env` sets VESK_INVOKE_CREDENTIALS.
ProcessOutput run_invoke(const std::filesystem::path& home,
                         const std::vector<std::string>& requests,
                         std::map<std::string, std::string> env = {});

}  // namespace vesk::testing
