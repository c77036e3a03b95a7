#include "lib/ingest.h"

#include <sodium.h>

#include "base/base64.h"
#include "base/text.h"
#include "lib/audit.h"
#include "lib/chats.h"
#include "lib/db.h"
#include "lib/messages.h"

namespace vesk {
namespace {

constexpr std::string_view kDerivationPrefix = "dideru-deda-vivuv:";

std::string join(const std::vector<std::string_view>& chars, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < chars.size(); ++i) out += chars[i];
  return out;
}

struct StoredForm {
  Blob ciphertext;
  Blob nonce;
  Blob signature;
};

Result<StoredForm> stored_form(const MessageEnvelope& e) {
  auto bytes = [](std::string_view text) { return Blob(text.begin(), text.end()); };
  if (is_plaintext_form(text_bytes(e.nonce), text_bytes(e.signature)))
    return StoredForm{bytes(e.ciphertext), bytes(e.nonce), bytes(e.signature)};
  // Any other form travels as base64; the front end's secret-box marker is not base64
  // and is refused here, since this store cannot open such a body.
  StoredForm form;
  form.ciphertext = TRY(base64_decode(e.ciphertext));
  form.nonce = TRY(base64_decode(e.nonce));
  form.signature = TRY(base64_decode(e.signature));
  return form;
}

}  // namespace

Key32 derive_chat_key(std::string_view chat_id) {
  std::string material = std::string(kDerivationPrefix) + std::string(chat_id);
  Key32 key;
  crypto_hash_sha256(key.data(), reinterpret_cast<const unsigned char*>(material.data()),
                     material.size());
  return key;
}

std::string ingested_chat_name(std::string_view sender_id, std::string_view chat_id) {
  auto sender = utf8_chars(trim(sender_id));
  if (sender.empty()) return "Relay " + join(utf8_chars(chat_id), 0, 8);
  if (sender.size() > 14)
    return join(sender, 0, 6) + "..." + join(sender, sender.size() - 4, sender.size());
  return join(sender, 0, sender.size());
}

Result<bool> ingest_remote_envelope(AppState& state, const MessageEnvelope& e) {
  auto db = TRY(open_db(state.db_path));
  // The chat a first message brings, the message and the chat's update time are one write,
  // and the check for a message already stored is part of it, so two copies of the app
  // ingesting the same envelope store it once.
  auto tx = TRY(Transaction::begin_immediate(db));
  {
    auto stmt = TRY(db.prepare("SELECT message_id FROM messages WHERE message_id = ?1"));
    TRY(stmt.bind(1, e.message_id));
    if (TRY(stmt.step())) return true;
  }
  bool chat_known = false;
  {
    auto stmt = TRY(db.prepare("SELECT id FROM chats WHERE id = ?1 LIMIT 1"));
    TRY(stmt.bind(1, e.chat_id));
    chat_known = TRY(stmt.step());
  }
  if (!chat_known) {
    Key32 key = derive_chat_key(e.chat_id);
    Blob wrapped = TRY(wrap_with_master(state, key));
    sodium_memzero(key.data(), key.size());
    TRY(insert_chat(db, e.chat_id, ingested_chat_name(e.sender_id, e.chat_id), "direct",
                    e.timestamp, e.timestamp, wrapped));
  }
  StoredForm form = TRY(stored_form(e));
  std::optional<std::string> reply_to;
  if (auto body = decode_relay_plaintext_payload(form.ciphertext, form.nonce, form.signature))
    reply_to = std::move(body->reply_to);
  TRY(insert_message(
      db, {e.message_id, e.sender_id, e.chat_id, std::move(form.ciphertext), e.timestamp,
           std::move(form.nonce), std::move(form.signature), "received", std::move(reply_to)}));
  TRY(db.run("UPDATE chats SET updated_at = ?1 WHERE id = ?2", e.timestamp, e.chat_id));
  TRY(tx.commit());
  TRY(append_audit(state, "ingest_remote_envelope",
                   {{"chatId", e.chat_id}, {"messageId", e.message_id}}));
  return true;
}

}  // namespace vesk
