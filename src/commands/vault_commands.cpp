/*
 * Registers locking, the PIN check and the wallet key commands. Where the called function has no
 * value to give, the lambda answers `true` on success, and a failure becomes the error text of the
 * reply.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/router.h"
#include "lib/vault.h"

namespace vesk {

void add_vault_commands(CommandTable& t) {
  // The return type is spelled out because `TRY` leaves the lambda with an error while the last
  // line returns a bool. Returning the callee's empty result directly would answer null instead of
  // true.
  add(t, make_command("lock_app", Gate::Open, [](CommandContext& ctx) -> Result<bool> {
        TRY(lock_app(ctx.state));
        return true;
      }));
  // A result holding false is still a successful reply, with the text `false`; only an error
  // rejects the call.
  add(t, make_command("verify_pin", Gate::Open, {"pin"},
                      [](CommandContext& ctx, std::string pin) -> Result<bool> {
                        return verify_pin(ctx.state, pin);
                      }));
  add(t, make_command("store_wallet_key", Gate::Open, {"privateKeyHex"},
                      [](CommandContext& ctx, std::string private_key_hex) -> Result<bool> {
                        TRY(store_wallet_key(ctx.state, private_key_hex));
                        return true;
                      }));
  add(t, make_command("load_wallet_key", Gate::Open,
                      [](CommandContext& ctx) { return load_wallet_key(ctx.state); }));
  add(t, make_command("delete_wallet_key", Gate::Open, [](CommandContext& ctx) -> Result<bool> {
        TRY(delete_wallet_key(ctx.state));
        return true;
      }));
}

}  // namespace vesk
