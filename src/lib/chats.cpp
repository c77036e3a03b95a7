/*
 * Reads and creates rows of the chats table and hands out their session keys. A chat is made in a
 * fixed order: its 32-byte key is sealed under the master key, new_chat_summary inserts the row,
 * and the audit event follows, so only the wrapped key goes into the row. Listing and the lookup
 * of a linked chat share one SELECT and one row reader. The commands that take only the app state
 * open their own database, while the key readers work on the one they are given.
 */
#include "lib/chats.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>

#include "base/hex.h"
#include "base/text.h"
#include "lib/audit.h"
#include "lib/clock.h"
#include "lib/ids.h"

namespace vesk {
namespace {

// read_summary takes these columns by position, so the order here and the indexes there must
// change together. The count is a subquery, so a chat without received messages still gives a row,
// with 0.
constexpr const char* kChatListSql =
    "SELECT c.id, c.name, c.chat_type, c.pinned, c.updated_at, "
    "(SELECT COUNT(*) FROM messages m WHERE m.chat_id = c.id AND m.status = 'received') AS "
    "unread_count FROM chats c";

Result<ChatSummary> read_summary(Statement& row) {
  // A column of the wrong type fails the whole list rather than showing a made-up value.
  using enum ColumnKind;
  // The sixth column is left out of the check because COUNT(*) is always an integer.
  if (row.mistyped({Text, Text, Text, IntegerOrNull, IntegerOrNull}))
    return fail(ErrorKind::Database, "Invalid column type in chats row");
  ChatSummary s;
  s.id = row.column_text(0);
  s.name = row.column_text(1);
  s.chat_type = row.column_text(2);
  // NULL, like any number other than 1, reads as not pinned.
  s.pinned = row.column_opt_int(3) == 1;
  s.last_timestamp = row.column_opt_int(4);
  s.unread_count = row.column_int(5);
  return s;
}

bool all_hex(std::string_view text) {
  return std::ranges::all_of(text,
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

bool is_hyphenated_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The groups are 8-4-4-4-12 digits: the first dash is at 8, the next at 8 + 1 + 4 = 13, then
    // 18 and 23. With 32 digits and 4 dashes the length is 36.
    bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

Result<ChatSummary> new_chat_summary(Db& db, std::string_view id, std::string_view name,
                                     std::string_view chat_type, const Blob& wrapped) {
  std::int64_t created_at = now_ts();
  std::int64_t updated_at = now_ts();
  TRY(insert_chat(db, id, name, chat_type, created_at, updated_at, wrapped));
  // The summary carries the stored update time, so it agrees with what list_chats shows.
  return ChatSummary{std::string(id), std::string(name), std::string(chat_type), false, 0,
                     updated_at};
}

}  // namespace

bool is_uuid_text(std::string_view text) {
  if (text.size() == 32) return all_hex(text);
  // Two braces around 36 characters make 38; substr(1, 36) drops both.
  if (text.size() == 38 && text.front() == '{' && text.back() == '}')
    return is_hyphenated_uuid(text.substr(1, 36));
  // The prefix is 9 characters long, so what follows it must be the hyphenated form.
  if (text.starts_with("urn:uuid:")) return is_hyphenated_uuid(text.substr(9));
  return is_hyphenated_uuid(text);
}

Result<void> insert_chat(Db& db, std::string_view id, std::string_view name,
                         std::string_view chat_type, std::int64_t created_at,
                         std::int64_t updated_at, const Blob& wrapped_key) {
  // The values are bound, not joined into the SQL, so a quote in a name is stored as text. A new
  // chat starts unpinned.
  return db.run(
      "INSERT INTO chats (id, name, chat_type, pinned, created_at, updated_at, "
      "session_key_wrapped) VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6)",
      id, name, chat_type, created_at, updated_at, wrapped_key);
}

Result<Blob> wrapped_chat_session_key(Db& db, std::string_view chat_id) {
  auto stmt = TRY(db.prepare("SELECT session_key_wrapped FROM chats WHERE id = ?1"));
  TRY(stmt.bind(1, chat_id));
  // No row at all is the missing chat; a failed query leaves through TRY with its own error.
  if (!TRY(stmt.step())) return fail("Chat not found");
  return stmt.column_blob(0);
}

Result<Blob> get_chat_session_key(AppState& state, Db& db, std::string_view chat_id) {
  Blob wrapped = TRY(wrapped_chat_session_key(db, chat_id));
  auto key = unwrap_with_master(state, wrapped);
  if (!key)
    return fail("This chat's key does not open with this device's master key (" +
                err_to_string(key.error()) + "); it was kept as it is");
  return std::move(*key);
}

Result<std::vector<ChatSummary>> list_chats(AppState& state) {
  auto db = TRY(open_db(state.db_path));
  // Pinned chats come first, then the latest updated. SQLite holds NULL smaller than any number,
  // so a chat without an update time sorts last in its group.
  auto stmt =
      TRY(db.prepare(std::string(kChatListSql) + " ORDER BY c.pinned DESC, c.updated_at DESC"));
  std::vector<ChatSummary> chats;
  while (TRY(stmt.step())) chats.push_back(TRY(read_summary(stmt)));
  return chats;
}

Result<ChatSummary> create_chat(AppState& state, const std::string& name,
                                const std::string& chat_type) {
  auto db = TRY(open_db(state.db_path));
  std::string id = new_uuid();
  // Sealed before the insert, so a failure here leaves no chat without a key.
  Blob wrapped = TRY(wrap_with_master(state, random_bytes(32)));
  auto summary = TRY(new_chat_summary(db, id, name, chat_type, wrapped));
  // Appended after the insert, so the log names no chat whose row failed to go in.
  TRY(append_audit(state, "create_chat", {{"chatId", id}}));
  return summary;
}

Result<ChatSummary> ensure_linked_chat(AppState& state, const std::string& chat_id,
                                       const std::string& name, const std::string& chat_type,
                                       const std::string& session_key_hex) {
  auto db = TRY(open_db(state.db_path));
  if (!is_uuid_text(chat_id)) return fail("Invalid linked chat id.");
  {
    // Looked up before the key is decoded: for a chat that exists, the name, type and key passed
    // in are not even checked.
    auto stmt = TRY(db.prepare(std::string(kChatListSql) + " WHERE c.id = ?1 LIMIT 1"));
    TRY(stmt.bind(1, chat_id));
    if (TRY(stmt.step())) return read_summary(stmt);
  }
  Blob key = TRY(hex_decode(trim(session_key_hex)));
  // 64 hex digits give 32 bytes; 62 would decode well but give 31, and are refused here.
  if (key.size() != 32) return fail("Linked chat key must be 32 bytes (64 hex chars).");
  Blob wrapped = TRY(wrap_with_master(state, key));
  // Must follow the wrap, which still reads the key. A plain memset of a buffer not read again
  // could be optimized away.
  sodium_memzero(key.data(), key.size());
  auto summary = TRY(new_chat_summary(db, chat_id, name, chat_type, wrapped));
  TRY(append_audit(state, "ensure_linked_chat", {{"chatId", chat_id}, {"chatType", chat_type}}));
  return summary;
}

}  // namespace vesk
