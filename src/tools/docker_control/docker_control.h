/*
 * Listing asks docker for one "|||"-separated line per container and splits each line by position
 * into a record. Actions and logs take a container id and refuse one that begins with "-".
 */
#pragma once
// Docker containers through the `docker` command-line program.

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct ContainerInfo {
  std::string id;
  std::string name;
  std::string image;
  std::string status;
  std::string state;
  std::string ports;
  std::string created;
};
inline constexpr auto fields_of(const ContainerInfo*) {
  return std::tuple{
      field("id", &ContainerInfo::id),          field("name", &ContainerInfo::name),
      field("image", &ContainerInfo::image),    field("status", &ContainerInfo::status),
      field("state", &ContainerInfo::state),    field("ports", &ContainerInfo::ports),
      field("created", &ContainerInfo::created)};
}

// The placeholders stand in the order of ContainerInfo's fields; the parser goes by position
// alone, so both change together.
inline constexpr std::string_view kContainerListFormat =
    "{{.ID}}|||{{.Names}}|||{{.Image}}|||{{.Status}}|||{{.State}}|||{{.Ports}}|||{{.CreatedAt}}";

Result<std::vector<ContainerInfo>> docker_list_containers();
Result<void> docker_control(const std::string& container_id, const std::string& action);
// The last 25 lines: all of standard output first, then standard error.
Result<std::string> docker_logs(const std::string& container_id);

// One record per non-blank line of the list format's output.
std::vector<ContainerInfo> parse_container_list(std::string_view text);

}  // namespace vesk
