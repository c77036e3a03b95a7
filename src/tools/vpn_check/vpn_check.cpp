/*
 * Runs three command-line tools one after another and condenses their text into one status record.
 * The parsers do no I/O: they walk views into the captured output and copy what they keep into
 * strings before that output goes away. A tool that cannot be started just leaves its part empty,
 * while an error from running one ends the whole call, dropping what was already gathered.
 */
#include "tools/vpn_check/vpn_check.h"

#include <chrono>

#include "base/text.h"
#include "platform/process.h"

namespace vesk {
namespace {

// The views point into `text`, which must outlive them. Blank lines are kept but a final newline
// adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Trimmed, every leading "*" removed, trimmed again.
std::string_view without_stars(std::string_view line) {
  line = trim(line);
  while (!line.empty() && line.front() == '*') line.remove_prefix(1);
  // Drops the gap a star leaves: "* (Connected)" becomes "(Connected)".
  return trim(line);
}

// Each tool reads the system's state and answers in moments.
constexpr std::chrono::milliseconds kToolTime{10000};

// The tool's output; none when it cannot be started, an error when it did not finish in time.
Result<std::optional<std::string>> output_of(std::vector<std::string> argv) {
  auto r = TRY(run_process_if_present({.argv = std::move(argv), .timeout = kToolTime}));
  if (!r) return std::nullopt;
  return utf8_lossy(r->out);
}

bool has_routable_address(std::string_view line) {
  line = trim(line);
  // The space in the prefix keeps "inet6" lines out of this branch.
  if (line.starts_with("inet ")) return !line.substr(5).starts_with("127.");
  if (line.starts_with("inet6 ")) {
    std::string_view rest = line.substr(6);
    std::string_view address = rest.substr(0, rest.find_first_of(" \t"));
    // Loopback is compared whole, so an address that merely begins with "::1" still counts.
    return address != "::1" && !address.starts_with("fe80::");
  }
  return false;
}

}  // namespace

std::vector<std::string> parse_network_services(std::string_view text) {
  std::vector<std::string> services;
  auto lines = lines_of(text);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view name = without_stars(lines[i]);
    if (!name.empty()) services.emplace_back(name);
  }
  return services;
}

std::optional<std::string> parse_connected_vpn(std::string_view text) {
  for (std::string_view line : lines_of(text)) {
    // The match is case-sensitive, so "Disconnected" does not pass.
    if (line.find("Connected") == std::string_view::npos) continue;
    std::string_view rest = without_stars(line);
    auto paren = rest.find(')');
    if (paren == std::string_view::npos) continue;
    std::string_view name = trim(rest.substr(paren + 1));
    if (!name.empty()) return std::string(name);
  }
  return std::nullopt;
}

std::optional<std::string> parse_tunnel_interface(std::string_view text) {
  struct Block {
    std::string_view header;
    bool has_address = false;
  };
  std::vector<Block> blocks;
  for (std::string_view line : lines_of(text)) {
    // An unindented, non-empty line opens a block; indented lines before the first header are
    // ignored.
    bool header = !line.empty() && trim_start(line).size() == line.size();
    if (header) {
      blocks.push_back({line, has_routable_address(line)});
    } else if (!blocks.empty() && has_routable_address(line)) {
      blocks.back().has_address = true;
    }
  }
  for (const auto& b : blocks) {
    std::string_view head = trim(b.header);
    std::string_view name = trim(head.substr(0, head.find(':')));
    if (!name.starts_with("utun") && !name.starts_with("ipsec")) continue;
    bool up = b.header.find("UP") != std::string_view::npos &&
              b.header.find("RUNNING") != std::string_view::npos;
    if (up && b.has_address) return std::string(name);
  }
  return std::nullopt;
}

Result<VpnStatus> system_vpn_status() {
  VpnStatus status;
  if (auto out = TRY(output_of({"networksetup", "-listallnetworkservices"})))
    status.services = parse_network_services(*out);
  std::optional<std::string> connected;
  if (auto out = TRY(output_of({"scutil", "--nc", "list"}))) connected = parse_connected_vpn(*out);
  std::optional<std::string> tunnel;
  if (auto out = TRY(output_of({"ifconfig"}))) tunnel = parse_tunnel_interface(*out);
  // A connection reported by scutil wins over a tunnel found by ifconfig, though ifconfig has run
  // either way.
  status.vpn_interface = connected ? connected : tunnel;
  status.vpn_active = status.vpn_interface.has_value();
  return status;
}

}  // namespace vesk
