/*
 * Registers the status query and the first setup of the app. Both skip the lock gate, so they can
 * answer in either lock state. Setup needs all three strings present, and the first one missing,
 * in key order, names the error.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/identity.h"
#include "commands/router.h"

namespace vesk {

void add_identity_commands(CommandTable& t) {
  add(t, make_command("app_status", Gate::Open,
                      [](CommandContext& ctx) { return app_status(ctx.state); }));
  add(t, make_command("bootstrap_app", Gate::Open, {"username", "pin", "deviceName"},
                      [](CommandContext& ctx, std::string username, std::string pin,
                         std::string device_name) {
                        return bootstrap_app(ctx.state, username, pin, device_name);
                      }));
}

}  // namespace vesk
