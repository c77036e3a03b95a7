/*
 * Registers the desktop tools: system figures, processes, containers, media, screenshots,
 * clipboard, feeds, projects and links. None of them passes the lock gate, so they answer in
 * either lock state. The lambdas mostly ignore the context and forward the decoded arguments.
 * Results may be plain values or expected types, since the router turns both into a reply.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/router.h"
#include "tools/clipboard_monitor/clipboard_monitor.h"
#include "tools/docker_control/docker_control.h"
#include "tools/links/links.h"
#include "tools/media_control/media_control.h"
#include "tools/projects/projects.h"
#include "tools/rss_fetch/rss_fetch.h"
#include "tools/system_monitor/system_monitor.h"
#include "tools/vpn_check/vpn_check.h"

namespace vesk {

void add_tool_commands(CommandTable& t) {
  add(t, make_command("system_cpu_stats", Gate::Open,
                      [](CommandContext&) { return system_cpu_stats(); }));
  add(t, make_command("system_memory_disk", Gate::Open,
                      [](CommandContext&) { return system_memory_disk(); }));
  // The one tool here that uses the application state: it is handed the process history kept
  // there, which outlives the single call.
  add(t, make_command("system_processes", Gate::Open,
                      [](CommandContext& c) { return system_processes(c.state.process_history); }));
  add(t, make_command("system_network_stats", Gate::Open,
                      [](CommandContext&) { return system_network_stats(); }));
  add(t,
      make_command("system_battery", Gate::Open, [](CommandContext&) { return system_battery(); }));
  // The pid is required and decoded as an unsigned 32-bit number before the function is called.
  add(t, make_command("system_kill_process", Gate::Open, {"pid"},
                      [](CommandContext&, std::uint32_t pid) { return system_kill_process(pid); }));
  add(t, make_command("system_vpn_status", Gate::Open,
                      [](CommandContext&) { return system_vpn_status(); }));
  add(t, make_command("docker_list_containers", Gate::Open,
                      [](CommandContext&) { return docker_list_containers(); }));
  // Both parameters are strings, so the key order alone decides which is the container and which
  // the action.
  add(t, make_command("docker_control", Gate::Open, {"containerId", "action"},
                      [](CommandContext&, std::string id, std::string action) {
                        return docker_control(id, action);
                      }));
  add(t, make_command("docker_logs", Gate::Open, {"containerId"},
                      [](CommandContext&, std::string id) { return docker_logs(id); }));
  add(t, make_command("media_now_playing", Gate::Open,
                      [](CommandContext&) { return media_now_playing(); }));
  add(t, make_command("media_control", Gate::Open, {"action"},
                      [](CommandContext&, std::string action) { return media_control(action); }));
  // `mode` is forwarded as plain text with no check against a list of modes here, and `dataDir` is
  // supplied by the caller on each call.
  add(t, make_command("capture_screenshot", Gate::Open, {"mode", "dataDir"},
                      [](CommandContext&, std::string mode, PathText data_dir) {
                        return capture_screenshot(mode, data_dir.value);
                      }));
  add(t, make_command(
             "list_screenshots", Gate::Open, {"dataDir"},
             [](CommandContext&, PathText data_dir) { return list_screenshots(data_dir.value); }));
  add(t,
      make_command("clipboard_read", Gate::Open, [](CommandContext&) { return clipboard_read(); }));
  // `urls` must be present, although the type can hold an empty list.
  add(t,
      make_command("fetch_rss", Gate::Open, {"urls"},
                   [](CommandContext&, std::vector<std::string> urls) { return fetch_rss(urls); }));
  // Only `projectId` and `path` are required. The port is a 16-bit number, so its type holds at
  // most 65535.
  add(t, make_command("scan_project", Gate::Open,
                      {"projectId", "path", "devPort", "taskFile", "stateFile"},
                      [](CommandContext&, std::string project_id, PathText path,
                         std::optional<std::uint16_t> dev_port, std::optional<PathText> task_file,
                         std::optional<PathText> state_file) {
                        // Unwraps an optional path and keeps a missing one as nullopt instead of
                        // an empty string.
                        auto text = [](const std::optional<PathText>& p) {
                          return p ? std::optional<std::string>(p->value) : std::nullopt;
                        };
                        return scan_project(project_id, path.value, dev_port, text(task_file),
                                            text(state_file));
                      }));
  // For `agents`, a missing key gives nullopt and an empty array gives an empty list, two cases
  // the callee can tell apart.
  add(t, make_command("launch_session", Gate::Open, {"path", "ide", "devCommand", "agents"},
                      [](CommandContext&, PathText path, std::optional<std::string> ide,
                         std::optional<std::string> dev_command,
                         std::optional<std::vector<std::string>> agents) {
                        return launch_session(path.value, ide, dev_command, agents);
                      }));
  add(t, make_command("open_external_url", Gate::Open, {"url"},
                      [](CommandContext&, std::string url) { return open_external_url(url); }));
}

}  // namespace vesk
