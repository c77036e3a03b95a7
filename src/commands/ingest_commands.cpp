/*
 * Registers the command that takes in a remote envelope. The whole record is decoded as one
 * argument, so a fault inside it is reported against the key `envelope`.
 */
#include "lib/envelope.h"
#include "lib/ingest.h"
#include "commands/router.h"

namespace vesk {

void add_ingest_commands(CommandTable& t) {
  add(t, make_command("ingest_remote_envelope", Gate::Locked, {"envelope"},
                      [](CommandContext& ctx, MessageEnvelope envelope) {
                        return ingest_remote_envelope(ctx.state, envelope);
                      }));
}

}  // namespace vesk
