/*
 * Checks how text from three command-line programs becomes a VPN status. The parser tests feed
 * literal output straight to the service, connection and tunnel parsers, so no program runs. The
 * status tests go through system_vpn_status() instead, with scripts in a FakeBin standing in for
 * the programs and a FakePath built before the call, and compare the encoded JSON.
 */
#include "tools/vpn_check/vpn_check.h"

#include <gtest/gtest.h>

#include "lib/records.h"
#include "support/fake_bin.h"

namespace vesk {
namespace {

using testing::FakeBin;
using testing::FakePath;
using Strings = std::vector<std::string>;

TEST(VpnParse, NetworkServices) {
  // The first line is dropped, then each line is trimmed, loses its leading run of asterisks and
  // is trimmed again. So "**" leaves nothing and yields no entry, while "* * Old VPN" keeps its
  // second asterisk because a blank ends the run.
  EXPECT_EQ(parse_network_services("An asterisk (*) denotes that a network service is disabled.\n"
                                   "Wi-Fi\r\n*Thunderbolt Bridge\n  ** \n\n USB 10/100/1000 LAN \n"
                                   "* * Old VPN"),
            (Strings{"Wi-Fi", "Thunderbolt Bridge", "USB 10/100/1000 LAN", "* Old VPN"}));
  EXPECT_EQ(parse_network_services("An asterisk (*) denotes that a network service is disabled.\n"),
            Strings{});
  EXPECT_EQ(parse_network_services(""), Strings{});
}

TEST(VpnParse, ScutilConnections) {
  struct Case {
    const char* name;
    const char* text;
    std::optional<std::string> want;
  };
  // The result is the trimmed remainder after "(Connected)", quotes and inner spacing included. A
  // connected line with nothing after the marker is passed over, and the leading asterisk is not
  // required, which is why "Office" wins in the third case.
  const Case cases[] = {
      {"connected",
       "Available network connection services in the current set (*=enabled):\n"
       "* (Connected)    1234-ABCD PPP --> L2TP       \"Work VPN\"         [PPP:L2TP]\n",
       "1234-ABCD PPP --> L2TP       \"Work VPN\"         [PPP:L2TP]"},
      {"disconnected ignored", "* (Disconnected) AAAA IPSec \"Home\"\n", std::nullopt},
      {"first usable line wins",
       "* (Connected)\n* (Disconnected) A \"x\"\n  (Connected)   Office  \n* (Connected) Later\n",
       "Office"},
      {"no parenthesis", "Connected somewhere\n", std::nullopt},
      {"lowercase", "* (connected) A\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_connected_vpn(c.text), c.want) << c.name;
}

// eth0 is running and has an ordinary IPv4 address, so only its name keeps it from counting as a
// tunnel.
const char* kLinuxIfconfig =
    "lo: flags=73<UP,LOOPBACK,RUNNING>  mtu 65536\n"
    "        inet 127.0.0.1  netmask 255.0.0.0\n"
    "        inet6 ::1  prefixlen 128  scopeid 0x10<host>\n"
    "\n"
    "eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n"
    "        inet 192.168.1.20  netmask 255.255.255.0  broadcast 192.168.1.255\n"
    "\n";

TEST(VpnParse, TunnelInterfaces) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  };
  // A block counts when its name starts with a tunnel prefix, its flags hold RUNNING and it has an
  // address that is neither loopback nor link-local. A blank line does not end a block: utun5
  // still gets the address that follows one. Without a colon the whole header line serves as the
  // name.
  const Case cases[] = {
      {"linux without tunnel", kLinuxIfconfig, std::nullopt},
      {"link-local only",
       "utun0: flags=8051<UP,POINTOPOINT,RUNNING,MULTICAST> mtu 1380\n"
       "\tinet6 fe80::ce81:b1c:bd2c:69e%utun0 prefixlen 64 scopeid 0x11\n",
       std::nullopt},
      {"ipv4 counts",
       "utun0: flags=8051<UP,POINTOPOINT,RUNNING,MULTICAST> mtu 1380\n"
       "\tinet6 fe80::1%utun0 prefixlen 64 scopeid 0x11\n"
       "utun3: flags=8051<UP,POINTOPOINT,RUNNING,MULTICAST> mtu 1400\n"
       "\tinet 10.8.0.2 --> 10.8.0.1 netmask 0xffffff00\n",
       "utun3"},
      {"loopback ipv4 does not count",
       "utun1: flags=8051<UP,RUNNING> mtu 1400\n\tinet 127.0.0.2 netmask 0xff000000\n",
       std::nullopt},
      {"global ipv6 counts", "ipsec0: flags=8051<UP,RUNNING>\n  inet6 2001:db8::5 prefixlen 64\n",
       "ipsec0"},
      {"ipv6 loopback", "utun2: flags=8051<UP,RUNNING>\n  inet6 ::1 prefixlen 128\n", std::nullopt},
      {"utu and ipse never count",
       "utu0: flags=8051<UP,RUNNING>\n inet 10.0.0.1\nipse0: flags=8051<UP,RUNNING>\n inet "
       "10.0.0.2\n",
       std::nullopt},
      {"not running, then the next block",
       "utun4: flags=8011<UP,POINTOPOINT,MULTICAST>\n\tinet 10.1.0.2\n\n"
       "utun5: flags=8051<UP,POINTOPOINT,RUNNING,MULTICAST>\n\n\tinet 10.2.0.2\n",
       "utun5"},
      {"lines before the first header belong to no block",
       "\tinet 10.9.9.9\nutun6: flags=8051<UP,RUNNING>\n", std::nullopt},
      {"header without colon", "utun7 flags UP RUNNING\n inet 10.0.0.7\n",
       "utun7 flags UP RUNNING"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_tunnel_interface(c.text), c.want) << c.name;
}

TEST(VpnStatus, RunsAllThreeProgramsAndPrefersScutil) {
  FakeBin bin;
  bin.add_recording("networksetup", "printf 'header\\nWi-Fi\\n*Bridge\\n'");
  // Both this and ifconfig report a tunnel, so the expected interface shows which source takes
  // precedence.
  bin.add_recording("scutil", "echo '* (Connected) ABC IPSec \"Office\"'");
  bin.add_recording("ifconfig", "printf 'utun3: flags=8051<UP,RUNNING>\\n\\tinet 10.8.0.2\\n'");
  FakePath path(bin);
  auto status = system_vpn_status().value();
  EXPECT_EQ(
      encode(status).dump(),
      R"({"vpn_active":true,"vpn_interface":"ABC IPSec \"Office\"","services":["Wi-Fi","Bridge"]})");
  EXPECT_EQ(bin.calls("networksetup"), (std::vector<Strings>{{"-listallnetworkservices"}}));
  EXPECT_EQ(bin.calls("scutil"), (std::vector<Strings>{{"--nc", "list"}}));
  // The inner braces are one call with no arguments, not an absence of calls: ifconfig runs even
  // though scutil already found a connection.
  EXPECT_EQ(bin.calls("ifconfig"), (std::vector<Strings>{{}}));

  // With no connected line from scutil, the interface falls back to the one ifconfig still
  // reports.
  bin.add("scutil", "echo '* (Disconnected) ABC'");
  EXPECT_EQ(system_vpn_status().value().vpn_interface, "utun3");
}

TEST(VpnStatus, NoProgramsGiveAnInactiveStatus) {
  FakeBin bin;
  FakePath path(bin, "");
  // Having no program to run is not an error: value() still succeeds, with a null interface and an
  // empty service list.
  EXPECT_EQ(encode(system_vpn_status().value()).dump(),
            R"({"vpn_active":false,"vpn_interface":null,"services":[]})");
}

}  // namespace
}  // namespace vesk
