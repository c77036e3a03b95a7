/*
 * Sets the in-memory flag and releases its lock before any database work, so a failed write
 * returns an error with the new mode already in force.
 */
#include "lib/online_mode.h"

#include "lib/audit.h"
#include "lib/db.h"

namespace vesk {

Result<bool> set_online_mode(AppState& state, bool online) {
  {
    auto flag = state.online_mode.lock();
    if (!flag) return fail("Online state unavailable");
    **flag = online;
  }
  auto db = TRY(open_db(state.db_path));
  TRY(upsert_setting(db, "online_mode", online ? "true" : "false"));
  TRY(append_audit(state, "set_online_mode", {{"onlineMode", online}}));
  return true;
}

}  // namespace vesk
