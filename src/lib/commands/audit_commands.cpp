/*
 * Adds the audit commands to the table under Gate::Open; limit is the only argument, an unsigned
 * 64-bit number.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"

namespace vesk {

void add_audit_commands(CommandTable& t) {
  add(t, make_command("get_audit_tail", Gate::Open, {"limit"},
                      not_built<std::uint64_t>("get_audit_tail")));
  add(t, make_command("verify_audit_chain", Gate::Open, not_built<>("verify_audit_chain")));
}

}  // namespace vesk
