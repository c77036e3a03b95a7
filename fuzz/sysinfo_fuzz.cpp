// The /proc readers and the pmset / system_profiler parsers on arbitrary text. Input: the
// files stat, loadavg, meminfo, net/dev, self/mounts and one process's stat, then the
// output of pmset and of system_profiler, cut by "\n--\n".

#include <cstdint>
#include <fstream>

#include "fuzz_input.h"
#include "platform/sysinfo.h"
#include "tools/system_monitor/system_monitor.h"

using namespace vesk;

namespace {

void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto root = [] {
    auto r = fuzz::scratch_dir() / "root";
    std::filesystem::create_directories(r / "proc/net");
    std::filesystem::create_directories(r / "proc/self");
    std::filesystem::create_directories(r / "proc/42");
    return r;
  }();
  auto p = fuzz::parts(fuzz::as_text(data, size), 8);
  write_file(root / "proc/stat", p[0]);
  write_file(root / "proc/loadavg", p[1]);
  write_file(root / "proc/meminfo", p[2]);
  write_file(root / "proc/net/dev", p[3]);
  write_file(root / "proc/self/mounts", p[4]);
  write_file(root / "proc/42/stat", p[5]);

  auto ticks = sysinfo::read_cpu_ticks(root);
  (void)sysinfo::cpu_usage(ticks, sysinfo::read_cpu_ticks(root));
  (void)sysinfo::read_load_average(root);
  (void)sysinfo::read_memory(root);
  (void)sysinfo::read_disks(root);
  (void)sysinfo::read_network(root);
  auto table = sysinfo::read_process_table(root);
  (void)sysinfo::process_usage({}, table, size % 3, 100);
  (void)sysinfo::process_usage(table, table, 0.5, 0);
  sysinfo::ProcessSample sample;
  (void)sysinfo::parse_process_stat(p[5], sample);

  auto battery = parse_pmset(p[6]);
  parse_power_profile(p[7], battery);
  return 0;
}
