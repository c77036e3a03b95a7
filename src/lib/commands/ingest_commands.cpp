/*
 * Adds one command, ingest_remote_envelope, with a locked gate and a single argument typed as a
 * whole MessageEnvelope.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/envelope.h"
#include "lib/router.h"

namespace vesk {

void add_ingest_commands(CommandTable& t) {
  add(t, make_command("ingest_remote_envelope", Gate::Locked, {"envelope"},
                      not_built<MessageEnvelope>("ingest_remote_envelope")));
}

}  // namespace vesk
