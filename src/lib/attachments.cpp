/*
 * Keeps attachments encrypted in the database, with base64 text at both edges. Each row records
 * its chat, so loading can find the session key from the attachment id alone.
 */
#include "lib/attachments.h"

#include "base/base64.h"
#include "lib/audit.h"
#include "lib/chats.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "lib/vault.h"

namespace vesk {

Result<SaveAttachmentResult> save_attachment(AppState& state, const std::string& message_id,
                                             const std::string& chat_id,
                                             const std::string& filename,
                                             const std::string& mime_type,
                                             const std::string& base64_data) {
  auto db = TRY(open_db(state.db_path));
  Blob bytes = TRY(base64_decode(base64_data));
  Blob key = TRY(get_chat_session_key(state, db, chat_id));
  // Stored as one blob that load_attachment splits into nonce and ciphertext, so both sides must
  // agree on that layout.
  Blob sealed = TRY(encrypt_bytes(key, bytes));
  std::string id = new_uuid();
  // The size column holds the length of the decoded bytes, not of the blob or the base64 text.
  TRY(db.run(
      "INSERT INTO attachments (id, message_id, chat_id, encrypted_blob, mime_type, filename, "
      "size, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
      id, message_id, chat_id, sealed, mime_type, filename, static_cast<std::int64_t>(bytes.size()),
      now_ts()));
  TRY(append_audit(state, "save_attachment", {{"attachmentId", id}, {"chatId", chat_id}}));
  return SaveAttachmentResult{id};
}

Result<std::string> load_attachment(AppState& state, const std::string& attachment_id) {
  auto db = TRY(open_db(state.db_path));
  // Declared outside the block to outlive the statement, which is gone before the key lookup uses
  // the same connection.
  Blob sealed;
  std::string chat_id;
  {
    auto stmt = TRY(db.prepare("SELECT encrypted_blob, chat_id FROM attachments WHERE id = ?1"));
    TRY(stmt.bind(1, attachment_id));
    if (!TRY(stmt.step())) return fail("Attachment not found");
    sealed = stmt.column_blob(0);
    chat_id = stmt.column_text(1);
  }
  // Must precede the split below, since taking kNonceBytes from a shorter span is undefined.
  if (sealed.size() < kNonceBytes) return fail("Invalid encrypted attachment");
  Blob key = TRY(get_chat_session_key(state, db, chat_id));
  std::span<const unsigned char> all(sealed);
  Blob bytes = TRY(decrypt_bytes(key, all.first(kNonceBytes), all.subspan(kNonceBytes)));
  return base64_encode(bytes);
}

}  // namespace vesk
