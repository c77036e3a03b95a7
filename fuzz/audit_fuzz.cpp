// The audit log's line reader and chain check on an arbitrary log file: whatever the file
// holds, verification reports issues and the tail reads lines, and neither crashes.

#include <cstdint>
#include <fstream>

#include "fuzz_input.h"
#include "lib/app_state.h"
#include "lib/audit.h"

using namespace vesk;

namespace {

AppState& state() {
  static AppState s = [] {
    auto dir = fuzz::scratch_dir() / "data";
    std::filesystem::create_directories(dir / "attachments");
    return AppState(AppPaths{dir, dir / "vesk.db", dir / "attachments", dir / "audit.log"}, false);
  }();
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto& s = state();
  {
    std::ofstream out(s.audit_log_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  (void)verify_audit_chain(s);
  (void)get_audit_tail(s, 1 + (size % 7));
  return 0;
}
