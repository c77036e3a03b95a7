/*
 * Registers the two audit commands, which forward to functions working on the shared state and
 * answer even while the app is locked. `limit` is not optional, so a call without it is refused.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/audit.h"
#include "commands/router.h"

namespace vesk {

void add_audit_commands(CommandTable& t) {
  add(t, make_command("get_audit_tail", Gate::Open, {"limit"},
                      [](CommandContext& ctx, std::uint64_t limit) {
                        return get_audit_tail(ctx.state, limit);
                      }));
  add(t, make_command("verify_audit_chain", Gate::Open,
                      [](CommandContext& ctx) { return verify_audit_chain(ctx.state); }));
}

}  // namespace vesk
