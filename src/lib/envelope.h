#pragma once
#include <cstdint>
#include <string>
#include <tuple>

#include "lib/records.h"

namespace vesk {

// The unit of relayed messaging, shared by the outbound queue and the ingest.
struct MessageEnvelope {
  std::string message_id;
  std::string sender_id;
  std::string chat_id;
  std::string ciphertext;
  std::int64_t timestamp = 0;
  std::string nonce;
  std::string signature;
};
inline constexpr auto fields_of(const MessageEnvelope*) {
  return std::tuple{field("messageId", &MessageEnvelope::message_id),
                    field("senderId", &MessageEnvelope::sender_id),
                    field("chatId", &MessageEnvelope::chat_id),
                    field("ciphertext", &MessageEnvelope::ciphertext),
                    field("timestamp", &MessageEnvelope::timestamp),
                    field("nonce", &MessageEnvelope::nonce),
                    field("signature", &MessageEnvelope::signature)};
}

}  // namespace vesk
