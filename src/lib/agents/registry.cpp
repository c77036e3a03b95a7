#include "lib/agents/registry.h"

namespace vesk {

// The default agents arrive with the agent registry; until then there is nothing to insert.
Result<void> ensure_default_agents(Db&) { return {}; }

}  // namespace vesk
