#pragma once
#include <string>
#include <tuple>

#include "lib/records.h"

namespace vesk {

struct AgentPermissionSet {
  bool read_chat = false;
  bool write_messages = false;
  bool filesystem = false;
  bool internet = false;
};
inline constexpr auto fields_of(const AgentPermissionSet*) {
  return std::tuple{field("readChat", &AgentPermissionSet::read_chat),
                    field("writeMessages", &AgentPermissionSet::write_messages),
                    field("filesystem", &AgentPermissionSet::filesystem),
                    field("internet", &AgentPermissionSet::internet)};
}

struct AgentConfig {
  std::string id;
  std::string name;
  bool enabled = false;
  std::string model;
  std::string mode;
  AgentPermissionSet permissions;
};
inline constexpr auto fields_of(const AgentConfig*) {
  return std::tuple{
      field("id", &AgentConfig::id),           field("name", &AgentConfig::name),
      field("enabled", &AgentConfig::enabled), field("model", &AgentConfig::model),
      field("mode", &AgentConfig::mode),       field("permissions", &AgentConfig::permissions)};
}

}  // namespace vesk
