#include "lib/audit.h"

namespace vesk {

Result<void> append_audit(AppState&, std::string_view, const nlohmann::json&) {
  return fail("append_audit is not available yet");
}

}  // namespace vesk
