/*
 * Gathers figures from the database for the caller, each report over a connection it opens for
 * itself. The counts share one helper, which runs a statement and takes the first column of its
 * first row. The first step that fails ends the whole report with its error.
 */
#include "lib/store_report.h"

#include "lib/db.h"
#include "lib/vault.h"

namespace vesk {
namespace {

template <class... A>
Result<std::optional<std::int64_t>> single_integer(Db& db, std::string_view sql,
                                                   const A&... params) {
  auto stmt = TRY(db.prepare(sql));
  TRY(stmt.bind_all(params...));
  if (!TRY(stmt.step())) return std::optional<std::int64_t>();
  return stmt.column_opt_int(0);
}

template <class... A>
Result<std::int64_t> count(Db& db, std::string_view sql, const A&... params) {
  auto value = TRY(single_integer(db, sql, params...));
  return value.value_or(0);
}

}  // namespace

Result<StorageStats> storage_stats(AppState& state) {
  auto db = TRY(open_db(state.db_path));
  StorageStats s;
  s.chats = TRY(count(db, "SELECT COUNT(*) FROM chats"));
  s.messages = TRY(count(db, "SELECT COUNT(*) FROM messages"));
  s.attachments = TRY(count(db, "SELECT COUNT(*) FROM attachments"));
  s.pending_queue = TRY(count(db, "SELECT COUNT(*) FROM outbound_queue WHERE status = 'pending'"));
  // MAX over an empty table gives one row holding NULL. Going through single_integer instead of
  // count keeps that apart from a timestamp of 0.
  s.last_message_ts = TRY(single_integer(db, "SELECT MAX(timestamp) FROM messages"));
  return s;
}

Result<EncryptionAuditInfo> get_encryption_audit(AppState& state, const std::string& chat_id) {
  auto db = TRY(open_db(state.db_path));
  std::int64_t messages =
      TRY(count(db, "SELECT COUNT(*) FROM messages WHERE chat_id = ?1", chat_id));
  auto identity = TRY(get_setting(db, "identity_public"));
  // Without a stored identity the word "unknown" is hashed instead.
  std::string fingerprint = hash_text(identity.value_or("unknown")).substr(0, 16);
  return EncryptionAuditInfo{chat_id, "local-sodium", fingerprint, messages};
}

}  // namespace vesk
