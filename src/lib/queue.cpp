#include "lib/queue.h"

#include "base/base64.h"
#include "lib/audit.h"
#include "lib/chats.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "lib/messages.h"
#include "lib/vault.h"

namespace vesk {
namespace {

const char* stored_type_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_BLOB:
      return "Blob";
    case SQLITE_NULL:
      return "Null";
    default:
      return "Text";
  }
}

// The queued envelope holds the message in its plaintext form, so at rest it is sealed with
// the master key as the other sealed blobs are, and kept in the text column as
// "sealed:" + base64. A row written before payloads were sealed holds the envelope's JSON
// text itself and still reads.
constexpr std::string_view kSealedPayload = "sealed:";

Result<std::string> seal_payload(AppState& state, const std::string& envelope_json) {
  Blob sealed = TRY(wrap_with_master(state, text_bytes(envelope_json)));
  return std::string(kSealedPayload) + base64_encode(sealed);
}

// A queued payload that is no envelope is reported as the column that would not read.
Result<MessageEnvelope> read_payload(AppState& state, const Statement& row) {
  int type = row.column_type(3);
  if (type == SQLITE_TEXT) {
    std::string text = row.column_text(3);
    if (std::string_view(text).starts_with(kSealedPayload)) {
      Blob sealed = TRY(base64_decode(std::string_view(text).substr(kSealedPayload.size())));
      Blob plain = TRY(unwrap_with_master(state, sealed));
      text.assign(plain.begin(), plain.end());
    }
    if (auto envelope = decode_envelope_text(text)) return std::move(*envelope);
  }
  return fail(ErrorKind::Database, std::string("Invalid column type ") + stored_type_name(type) +
                                       " at index: 3, name: payload");
}

}  // namespace

Result<SendMessageResult> send_message(AppState& state, const std::string& chat_id,
                                       const std::string& sender_id, const std::string& plaintext,
                                       const std::optional<std::string>& reply_to) {
  auto db = TRY(open_db(state.db_path));
  std::int64_t t = now_ts();
  std::string message_id = new_uuid();
  std::string queue_id = new_uuid();
  Blob key = TRY(get_chat_session_key(state, db, chat_id));
  Blob sealed = TRY(encrypt_bytes(key, text_bytes(plaintext)));
  if (sealed.size() < kNonceBytes) return fail("Encryption failed");
  Blob nonce(sealed.begin(), sealed.begin() + kNonceBytes);
  Blob ciphertext(sealed.begin() + kNonceBytes, sealed.end());
  Blob marker(kPlaintextMarker.begin(), kPlaintextMarker.end());

  // The queued copy is in the plaintext form: the receiving side holds no chat key of
  // ours, so an envelope sealed under it could not be read there.
  std::string body = relay_plaintext_body_text({plaintext, reply_to});
  MessageEnvelope envelope{message_id,
                           sender_id,
                           chat_id,
                           base64_encode(body),
                           t,
                           std::string(kPlaintextMarker),
                           std::string(kPlaintextMarker)};
  std::string payload = TRY(seal_payload(state, envelope_text(envelope)));

  // The message, its queue item and the chat's update time are one write: a message stored
  // without its queue item would stay "pending" for ever and never be sent.
  {
    auto tx = TRY(Transaction::begin_immediate(db));
    TRY(insert_message(db, {message_id, sender_id, chat_id, std::move(ciphertext), t,
                            std::move(nonce), std::move(marker), "pending", reply_to}));
    TRY(
        db.run("INSERT INTO outbound_queue (id, message_id, chat_id, payload, status, attempts, "
               "created_at) VALUES (?1, ?2, ?3, ?4, 'pending', 0, ?5)",
               queue_id, message_id, chat_id, payload, t));
    TRY(db.run("UPDATE chats SET updated_at = ?1 WHERE id = ?2", t, chat_id));
    TRY(tx.commit());
  }
  TRY(append_audit(state, "send_message",
                   {{"chatId", chat_id}, {"messageId", message_id}, {"senderId", sender_id}}));
  return SendMessageResult{message_id, queue_id, t};
}

Result<std::vector<QueueItem>> list_pending_queue(AppState& state) {
  auto db = TRY(open_db(state.db_path));
  auto stmt = TRY(db.prepare(
      "SELECT id, message_id, chat_id, payload, status, attempts, created_at FROM outbound_queue "
      "WHERE status = 'pending' ORDER BY created_at ASC"));
  std::vector<QueueItem> items;
  while (TRY(stmt.step())) {
    QueueItem item;
    item.payload = TRY(read_payload(state, stmt));
    using enum ColumnKind;
    if (stmt.mistyped({Text, Text, Text, Any, Text, Integer, Integer}))
      return fail(ErrorKind::Database, "Invalid column type in outbound_queue row");
    item.id = stmt.column_text(0);
    item.message_id = stmt.column_text(1);
    item.chat_id = stmt.column_text(2);
    item.status = stmt.column_text(4);
    item.attempts = stmt.column_int(5);
    item.created_at = stmt.column_int(6);
    items.push_back(std::move(item));
  }
  return items;
}

Result<bool> mark_queue_sent(AppState& state, const std::string& queue_id) {
  auto db = TRY(open_db(state.db_path));
  std::optional<std::string> message_id;
  {
    auto stmt = TRY(db.prepare("SELECT message_id FROM outbound_queue WHERE id = ?1"));
    TRY(stmt.bind(1, queue_id));
    if (TRY(stmt.step())) message_id = stmt.column_text(0);
  }
  std::int64_t t = now_ts();
  {
    // A sent item's payload is needed no more: emptied, the message's text is kept only in
    // its sealed row.
    auto tx = TRY(Transaction::begin_immediate(db));
    TRY(db.run(
        "UPDATE outbound_queue SET status = 'sent', sent_at = ?1, payload = '' WHERE id = ?2", t,
        queue_id));
    if (message_id)
      TRY(db.run("UPDATE messages SET status = 'sent' WHERE message_id = ?1", *message_id));
    TRY(tx.commit());
  }
  TRY(append_audit(state, "mark_queue_sent", {{"queueId", queue_id}}));
  return true;
}

}  // namespace vesk
