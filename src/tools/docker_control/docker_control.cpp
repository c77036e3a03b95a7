#include "tools/docker_control/docker_control.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "base/text.h"
#include "platform/process.h"

namespace vesk {
namespace {

// A daemon that does not answer must not hold the command thread. A query answers in
// moments; an action may wait for a container to stop (ten seconds before docker kills it).
constexpr std::chrono::milliseconds kQueryTime{15000};
constexpr std::chrono::milliseconds kActionTime{30000};

constexpr std::array<std::string_view, 6> kActions = {"rm",    "stop",    "start",
                                                      "pause", "restart", "unpause"};

// `docker` would read an id that begins with "-" as one of its own options ("-f" turns a
// stop into something else, "--help" hides the container's state): such an id is refused.
Result<void> check_container_id(const std::string& id) {
  if (!id.empty() && id.front() == '-') return fail("Invalid container id: " + id);
  return {};
}

}  // namespace

std::vector<ContainerInfo> parse_container_list(std::string_view text) {
  std::vector<ContainerInfo> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (trim(line).empty()) continue;
    std::array<std::string, 7> parts;
    std::size_t i = 0;
    std::size_t from = 0;
    while (i < parts.size()) {
      std::size_t sep = line.find("|||", from);
      parts[i++] = std::string(line.substr(from, sep == std::string_view::npos ? sep : sep - from));
      if (sep == std::string_view::npos) break;
      from = sep + 3;
    }
    out.push_back({std::move(parts[0]), std::move(parts[1]), std::move(parts[2]),
                   std::move(parts[3]), std::move(parts[4]), std::move(parts[5]),
                   std::move(parts[6])});
  }
  return out;
}

Result<std::vector<ContainerInfo>> docker_list_containers() {
  auto r = TRY(run_process_in_time(
      {.argv = {"docker", "ps", "-a", "--format", std::string(kContainerListFormat)},
       .timeout = kQueryTime}));
  return parse_container_list(utf8_lossy(r.out));
}

Result<void> docker_control(const std::string& container_id, const std::string& action) {
  if (std::find(kActions.begin(), kActions.end(), action) == kActions.end())
    return fail("Disallowed action: " + action);
  TRY(check_container_id(container_id));
  TRY(run_process_in_time({.argv = {"docker", action, container_id}, .timeout = kActionTime}));
  return {};
}

Result<std::string> docker_logs(const std::string& container_id) {
  TRY(check_container_id(container_id));
  auto r = TRY(run_process_in_time(
      {.argv = {"docker", "logs", "--tail", "25", container_id}, .timeout = kQueryTime}));
  return utf8_lossy(r.out) + utf8_lossy(r.err);
}

}  // namespace vesk
