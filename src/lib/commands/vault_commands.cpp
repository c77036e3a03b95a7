/*
 * Adds the lock, PIN and wallet key commands to the caller's table, all with an open gate;
 * verify_pin and store_wallet_key take one string, the other three nothing.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"

namespace vesk {

void add_vault_commands(CommandTable& t) {
  add(t, make_command("lock_app", Gate::Open, not_built<>("lock_app")));
  add(t, make_command("verify_pin", Gate::Open, {"pin"}, not_built<std::string>("verify_pin")));
  add(t, make_command("store_wallet_key", Gate::Open, {"privateKeyHex"},
                      not_built<std::string>("store_wallet_key")));
  add(t, make_command("load_wallet_key", Gate::Open, not_built<>("load_wallet_key")));
  add(t, make_command("delete_wallet_key", Gate::Open, not_built<>("delete_wallet_key")));
}

}  // namespace vesk
