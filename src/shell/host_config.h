#pragma once
// The data the desktop shell starts with: identity, the window, the content-security
// policy, the permissions and the embedded front end. Built once from the sources in
// config/ (embedded at build time) before the shell runs; read-only afterwards.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "shell/asset_table.h"
#include "shell/embedded.h"

namespace vesk {

struct WindowConfig {
  std::string label = "main";
  std::string url = "index.html";
  std::string title = "VESK";
  int width = 1180;
  int height = 780;
  int min_width = 840;
  int min_height = 560;
  bool center = true;
  bool resizable = true;
  bool decorations = true;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool incognito = false;
  bool javascript_enabled = true;
};

struct PolicyDirective {
  std::string name;
  std::vector<std::string> sources;
};

struct SemVer {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::string pre_release;
};

struct HostConfig {
  std::string product_name = "VESK";
  std::string version = "0.1.0";
  SemVer semver;
  std::string identifier;
  std::string description;
  std::string package_name;
  std::string dev_url;
  std::vector<std::string> bundle_icons;
  WindowConfig window;
  std::vector<PolicyDirective> policy;
  std::vector<std::string> script_hashes;
  // Granted to the windows in `permission_windows`: group -> commands.
  std::vector<std::string> permission_windows;
  std::map<std::string, std::vector<std::string>, std::less<>> grants;
  AssetTable assets;
  std::span<const std::uint8_t> window_icon_rgba;
};

// From the embedded sources; any malformed source is an error naming it.
Result<HostConfig> build_host_config(const EmbeddedBundle& bundle);

Result<SemVer> parse_semver(std::string_view text);
Result<WindowConfig> parse_window_config(const Json& source);

// The configured directives with each "@group" source replaced by the origins that the
// table of outside origins lists for it.
Result<std::vector<PolicyDirective>> build_policy(const Json& policy_source, const Json& origins);

// The header text: directives in order, "; " between them, the script hashes added to the
// sources of script-src.
std::string policy_header(const std::vector<PolicyDirective>& policy,
                          std::span<const std::string> script_hashes);

// The relay's HTTP base of its WebSocket URL: a leading "ws" becomes "http", trailing
// slashes go.
std::string to_http_base(std::string_view ws_url);

bool permits(const HostConfig& config, std::string_view window, std::string_view group,
             std::string_view command);

}  // namespace vesk
