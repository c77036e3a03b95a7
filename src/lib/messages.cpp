/*
 * Writes, lists, relabels and deletes rows of the messages table. Listing fetches the chat's
 * wrapped key, opens it with the master key and lets readable_text turn each row's stored bytes
 * into text. insert_message works on the caller's database handle and so joins the caller's
 * transaction, while the other three operations open their own; status changes and deletions end
 * with an audit entry.
 */
#include "lib/messages.h"

#include <sodium.h>

#include <array>

#include "base/text.h"
#include "lib/audit.h"
#include "lib/chats.h"
#include "lib/db.h"
#include "lib/envelope.h"
#include "lib/vault.h"

namespace vesk {
namespace {

constexpr std::array<std::string_view, 6> kStatuses = {"local",     "pending", "sent",
                                                       "delivered", "read",    "received"};

// The row's columns as the schema types them; anything else fails the whole list.
bool row_types_hold(const Statement& row) {
  using enum ColumnKind;
  // One kind per selected column, in the order of the SELECT in list_messages, so a change to that
  // column list must be made here too. Ciphertext, nonce and signature (3, 5 and 6) are left open.
  return !row.mistyped({Text, Text, Text, Any, Integer, Any, Any, Text, TextOrNull});
}

// Tries the chat key first and the relay's plaintext form second, so one list can mix sealed
// messages with relayed ones that were never sealed under this key.
std::string readable_text(const Blob& key, const Blob& ciphertext, const Blob& nonce,
                          const Blob& signature) {
  // A nonce of another length, or a stored key of the wrong size, opens nothing.
  if (auto plain = decrypt_bytes(key, nonce, ciphertext)) {
    // Bytes that open but are not valid UTF-8 are not returned; the row then goes on to the
    // plaintext attempt.
    std::string text(plain->begin(), plain->end());
    if (is_valid_utf8(text)) return text;
  }
  if (auto body = decode_relay_plaintext_payload(ciphertext, nonce, signature))
    return std::move(body->content);
  return kUnableToDecrypt;
}

}  // namespace

Result<void> insert_message(Db& db, const MessageRow& row) {
  return db.run(
      "INSERT INTO messages (message_id, sender_id, chat_id, ciphertext, timestamp, nonce, "
      "signature, status, reply_to) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
      row.message_id, row.sender_id, row.chat_id, row.ciphertext, row.timestamp, row.nonce,
      row.signature, row.status, row.reply_to);
}

Result<std::vector<DecryptedMessage>> list_messages(AppState& state, const std::string& chat_id) {
  auto db = TRY(open_db(state.db_path));
  // Without the chat's key the list still shows what the relay's plaintext form carries;
  // what was sealed under the key reads as unable to decrypt.
  Blob wrapped = TRY(wrapped_chat_session_key(db, chat_id));
  Blob key = unwrap_with_master(state, wrapped).value_or(Blob{});

  // Messages with equal timestamps come in no promised order.
  auto stmt = TRY(db.prepare(
      "SELECT message_id, sender_id, chat_id, ciphertext, timestamp, nonce, signature, status, "
      "reply_to FROM messages WHERE chat_id = ?1 ORDER BY timestamp ASC"));
  TRY(stmt.bind(1, chat_id));
  std::vector<DecryptedMessage> out;
  while (TRY(stmt.step())) {
    if (!row_types_hold(stmt))
      return fail(ErrorKind::Database, "Invalid column type in messages row");
    DecryptedMessage m;
    m.message_id = stmt.column_text(0);
    m.sender_id = stmt.column_text(1);
    m.chat_id = stmt.column_text(2);
    m.timestamp = stmt.column_int(4);
    m.status = stmt.column_text(7);
    m.reply_to = stmt.column_opt_text(8);
    m.plaintext = readable_text(key, stmt.column_blob(3), stmt.column_blob(5), stmt.column_blob(6));
    out.push_back(std::move(m));
  }
  sodium_memzero(key.data(), key.size());
  return out;
}

Result<bool> set_message_status(AppState& state, const std::string& message_id,
                                const std::string& status) {
  // Checked before the database is opened, so a refused status leaves no changed row and no audit
  // entry.
  if (std::ranges::find(kStatuses, status) == kStatuses.end())
    return fail("Unsupported message status: " + status);
  auto db = TRY(open_db(state.db_path));
  TRY(db.run("UPDATE messages SET status = ?1 WHERE message_id = ?2", status, message_id));
  TRY(append_audit(state, "set_message_status", {{"messageId", message_id}, {"status", status}}));
  return true;
}

Result<bool> delete_message(AppState& state, const std::string& message_id) {
  auto db = TRY(open_db(state.db_path));
  bool deleted = false;
  {
    auto tx = TRY(Transaction::begin(db));
    TRY(db.run("DELETE FROM attachments WHERE message_id = ?1", message_id));
    TRY(db.run("DELETE FROM outbound_queue WHERE message_id = ?1", message_id));
    TRY(db.run("DELETE FROM messages WHERE message_id = ?1", message_id));
    // Read right after the messages DELETE, so removed attachments or queue items do not count as
    // a deleted message.
    deleted = db.changes() > 0;
    TRY(tx.commit());
  }
  TRY(append_audit(state, "delete_message", {{"deleted", deleted}, {"messageId", message_id}}));
  return deleted;
}

}  // namespace vesk
