/*
 * Defines the agent configuration records and decodes them strictly from JSON. Each record lists
 * its keys and members once in `fields_of`, and `decode_named` walks that list for both the object
 * and the array form. The nested permissions are decoded through their own specialisation, which
 * must be declared before the one for the enclosing record uses it.
 */
#pragma once
#include <string>
#include <tuple>

#include "lib/records.h"

namespace vesk {

// Everything is denied by default. Member order matters to code that fills the set by position:
// `{true, true, false, true}` denies only `filesystem`.
struct AgentPermissionSet {
  bool read_chat = false;
  bool write_messages = false;
  bool filesystem = false;
  bool internet = false;
};
// The pointer only selects the overload and is never dereferenced. The order of the entries is
// also the element order of the array form.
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

namespace agent_config_detail {

// The strict record decoding, with the two records named in its type and length errors
// the way callers of the agent commands see them.
template <class T>
Decoded decode_named(const Json& j, T& out, std::string_view name) {
  constexpr auto fields = fields_of(static_cast<const T*>(nullptr));
  constexpr std::size_t n = std::tuple_size_v<decltype(fields)>;
  // Checked up front so that indexing the array below stays in range: `[true, true]` for the
  // permissions fails with length 2, expected 4.
  if (j.is_array() && j.size() != n)
    return fail("invalid length " + std::to_string(j.size()) + ", expected " + std::string(name) +
                " with " + std::to_string(n) + " elements");
  if (!j.is_array() && !j.is_object())
    return fail("invalid type: " + json_type_name(j) + ", expected " + std::string(name));
  Decoded result;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          // Counts each field in turn, so element and member stay paired. After the first error
          // the remaining fields are skipped, which leaves `out` partly filled.
          std::size_t at = index++;
          if (!result) return;
          const Json* item = nullptr;
          if (j.is_array()) {
            item = &j[at];
          } else if (auto it = j.find(std::string(fd.key)); it != j.end()) {
            item = &*it;
          } else {
            // The member defaults do not stand in for absent keys: `{"readChat": true}` fails at
            // `writeMessages`. Keys the record does not know are never looked at.
            result = fail("missing field `" + std::string(fd.key) + "`");
            return;
          }
          // Nested faults gain a prefix at each level, as in "field `permissions`: missing field
          // `internet`".
          if (auto r = decode_into(*item, out.*(fd.member)); !r)
            result = fail("field `" + std::string(fd.key) + "`: " + r.error().message);
        };
        (one(f), ...);
      },
      fields);
  return result;
}

}  // namespace agent_config_detail

template <>
inline Decoded decode_into<AgentPermissionSet>(const Json& j, AgentPermissionSet& out) {
  return agent_config_detail::decode_named(j, out, "struct AgentPermissionSet");
}

template <>
inline Decoded decode_into<AgentConfig>(const Json& j, AgentConfig& out) {
  return agent_config_detail::decode_named(j, out, "struct AgentConfig");
}

}  // namespace vesk
