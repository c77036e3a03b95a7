/*
 * Adds the desktop tool commands to the caller's table, all with an open gate: system statistics,
 * Docker, media, screenshots, clipboard, feeds, projects and URLs. The system monitor entries are
 * small lambdas that forward to functions of the same name. Where a command takes arguments, its
 * list of names runs parallel to the handler's parameter types, so the two must be changed
 * together and kept in the same order.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"
#include "system_monitor/system_monitor.h"

namespace vesk {

void add_tool_commands(CommandTable& t) {
  // The lambda only adapts the signature: a handler is given a CommandContext, which the monitor
  // function has no use for.
  add(t, make_command("system_cpu_stats", Gate::Open,
                      [](CommandContext&) { return system_cpu_stats(); }));
  add(t, make_command("system_memory_disk", Gate::Open,
                      [](CommandContext&) { return system_memory_disk(); }));
  add(t, make_command("system_processes", Gate::Open,
                      [](CommandContext&) { return system_processes(); }));
  add(t, make_command("system_network_stats", Gate::Open,
                      [](CommandContext&) { return system_network_stats(); }));
  add(t,
      make_command("system_battery", Gate::Open, [](CommandContext&) { return system_battery(); }));
  // The name list leaves out the context, so "pid" pairs with the second lambda parameter, an
  // unsigned 32-bit number.
  add(t, make_command("system_kill_process", Gate::Open, {"pid"},
                      [](CommandContext&, std::uint32_t pid) { return system_kill_process(pid); }));
  add(t, make_command("system_vpn_status", Gate::Open, not_built<>("system_vpn_status")));
  add(t, make_command("docker_list_containers", Gate::Open, not_built<>("docker_list_containers")));
  add(t, make_command("docker_control", Gate::Open, {"containerId", "action"},
                      not_built<std::string, std::string>("docker_control")));
  add(t, make_command("docker_logs", Gate::Open, {"containerId"},
                      not_built<std::string>("docker_logs")));
  add(t, make_command("media_now_playing", Gate::Open, not_built<>("media_now_playing")));
  add(t, make_command("media_control", Gate::Open, {"action"},
                      not_built<std::string>("media_control")));
  add(t, make_command("capture_screenshot", Gate::Open, {"mode", "dataDir"},
                      not_built<std::string, std::string>("capture_screenshot")));
  add(t, make_command("list_screenshots", Gate::Open, {"dataDir"},
                      not_built<std::string>("list_screenshots")));
  add(t, make_command("clipboard_read", Gate::Open, not_built<>("clipboard_read")));
  add(t, make_command("fetch_rss", Gate::Open, {"urls"},
                      not_built<std::vector<std::string>>("fetch_rss")));
  // The first two names are required strings and the last three are optional. devPort is third in
  // both lists, and its type holds 0 to 65535.
  add(t, make_command(
             "scan_project", Gate::Open, {"projectId", "path", "devPort", "taskFile", "stateFile"},
             not_built<std::string, std::string, std::optional<std::uint16_t>,
                       std::optional<std::string>, std::optional<std::string>>("scan_project")));
  // Only path is required. agents is an optional list, so an absent list stays distinct from an
  // empty one.
  add(t, make_command("launch_session", Gate::Open, {"path", "ide", "devCommand", "agents"},
                      not_built<std::string, std::optional<std::string>, std::optional<std::string>,
                                std::optional<std::vector<std::string>>>("launch_session")));
  add(t, make_command("open_external_url", Gate::Open, {"url"},
                      not_built<std::string>("open_external_url")));
}

}  // namespace vesk
