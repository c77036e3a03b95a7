#include "tools/clipboard_monitor/clipboard_monitor.h"

#include "base/text.h"
#include "platform/process.h"

namespace vesk {

Result<std::optional<std::string>> clipboard_read() {
  // The clipboard's owner answers at once or never (an X selection owner that hangs).
  auto r = TRY(
      run_process_if_present({.argv = {"pbpaste"}, .timeout = std::chrono::milliseconds(5000)}));
  if (!r || !r->success()) return std::nullopt;
  return utf8_lossy(r->out);
}

}  // namespace vesk
