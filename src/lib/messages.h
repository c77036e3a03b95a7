#pragma once
// A chat's messages as the store keeps them: listed decrypted, re-labelled, deleted.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/blob.h"
#include "base/error.h"
#include "lib/app_state.h"
#include "lib/db.h"
#include "lib/records.h"

namespace vesk {

struct DecryptedMessage {
  std::string message_id;
  std::string sender_id;
  std::string chat_id;
  std::string plaintext;
  std::int64_t timestamp = 0;
  std::string status;
  std::optional<std::string> reply_to;
};
inline constexpr auto fields_of(const DecryptedMessage*) {
  return std::tuple{field("messageId", &DecryptedMessage::message_id),
                    field("senderId", &DecryptedMessage::sender_id),
                    field("chatId", &DecryptedMessage::chat_id),
                    field("plaintext", &DecryptedMessage::plaintext),
                    field("timestamp", &DecryptedMessage::timestamp),
                    field("status", &DecryptedMessage::status),
                    field("replyTo", &DecryptedMessage::reply_to)};
}

// A row of the messages table. insert_message is the table's one writer: the sending side,
// the ingest of remote envelopes and any later writer store rows through it.
struct MessageRow {
  std::string message_id;
  std::string sender_id;
  std::string chat_id;
  Blob ciphertext;
  std::int64_t timestamp = 0;
  Blob nonce;
  Blob signature;
  std::string status;
  std::optional<std::string> reply_to;
};
Result<void> insert_message(Db& db, const MessageRow& row);

// What a row that neither opens under the chat key nor holds a plaintext body shows.
inline constexpr const char* kUnableToDecrypt = "[unable to decrypt]";

// Oldest first. "Chat not found" for an unknown chat, checked before any row is read.
Result<std::vector<DecryptedMessage>> list_messages(AppState& state, const std::string& chat_id);

// One of "local", "pending", "sent", "delivered", "read", "received", exactly; an id that
// names no message changes nothing and is no failure.
Result<bool> set_message_status(AppState& state, const std::string& message_id,
                                const std::string& status);

// Removes the message with its attachments and queue items, all or nothing. False when no
// message had the id.
Result<bool> delete_message(AppState& state, const std::string& message_id);

}  // namespace vesk
