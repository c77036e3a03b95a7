#include "tools/clipboard_monitor/clipboard_monitor.h"

#include "base/text.h"
#include "platform/process.h"

namespace vesk {

std::optional<std::string> clipboard_read() {
  auto r = run_process({.argv = {"pbpaste"}});
  if (!r || !r->success()) return std::nullopt;
  return utf8_lossy(r->out);
}

}  // namespace vesk
