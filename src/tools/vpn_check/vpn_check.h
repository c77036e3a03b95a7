#pragma once
// Whether a VPN connection is up, from `networksetup`, `scutil` and `ifconfig`.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct VpnStatus {
  bool vpn_active = false;
  std::optional<std::string> vpn_interface;
  std::vector<std::string> services;
};
inline constexpr auto fields_of(const VpnStatus*) {
  return std::tuple{field("vpn_active", &VpnStatus::vpn_active),
                    field("vpn_interface", &VpnStatus::vpn_interface),
                    field("services", &VpnStatus::services)};
}

Result<VpnStatus> system_vpn_status();

// `networksetup -listallnetworkservices`: the services after the header line.
std::vector<std::string> parse_network_services(std::string_view text);
// `scutil --nc list`: the name of the first connected VPN.
std::optional<std::string> parse_connected_vpn(std::string_view text);
// `ifconfig`: the first tunnel interface that is up, running and has a routable address.
std::optional<std::string> parse_tunnel_interface(std::string_view text);

}  // namespace vesk
