/*
 * Adds app_status, which takes no arguments, and bootstrap_app, which takes three strings, to the
 * caller's command table, both with an open gate.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"

namespace vesk {

void add_identity_commands(CommandTable& t) {
  add(t, make_command("app_status", Gate::Open, not_built<>("app_status")));
  add(t, make_command("bootstrap_app", Gate::Open, {"username", "pin", "deviceName"},
                      not_built<std::string, std::string, std::string>("bootstrap_app")));
}

}  // namespace vesk
