#pragma once
// The one local user, the device and its Ed25519 identity, and the application status.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "lib/app_state.h"
#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct BootstrapResult {
  std::string user_id;
  std::string username;
  std::string device_id;
};
inline constexpr auto fields_of(const BootstrapResult*) {
  return std::tuple{field("userId", &BootstrapResult::user_id),
                    field("username", &BootstrapResult::username),
                    field("deviceId", &BootstrapResult::device_id)};
}

struct AppStatus {
  bool initialized = false;
  bool locked = true;
  std::optional<std::string> username;
  std::optional<std::string> user_id;
  std::optional<std::string> device_id;
  bool online_mode = false;
};
inline constexpr auto fields_of(const AppStatus*) {
  return std::tuple{
      field("initialized", &AppStatus::initialized), field("locked", &AppStatus::locked),
      field("username", &AppStatus::username),       field("userId", &AppStatus::user_id),
      field("deviceId", &AppStatus::device_id),      field("onlineMode", &AppStatus::online_mode)};
}

// Registration: makes sure the user exists, sets a new PIN (the old one is not asked for:
// re-registration after a sign-out goes through here), creates the device identity once,
// the default agents and the default chat, then unlocks.
Result<BootstrapResult> bootstrap_app(AppState& state, std::string_view username,
                                      std::string_view pin, std::string_view device_name);

// Also makes sure a master key exists.
Result<AppStatus> app_status(AppState& state);

}  // namespace vesk
