#pragma once
// The relay envelope and the plaintext body it may carry.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "base/error.h"
#include "lib/records.h"

namespace vesk {

// In both `nonce` and `signature`, it marks an envelope whose `ciphertext` is the base64 of
// a plain JSON body rather than encrypted bytes.
inline constexpr std::string_view kPlaintextMarker = "vesk-mobile-plaintext-v1";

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

// Reads an envelope from an already parsed value: an object with all seven keys, or an
// array of exactly the seven values in wire order. Peers and stored queue rows rely on the
// wording of these refusals ("expected struct MessageEnvelope ...").
Decoded decode_into(const Json& j, MessageEnvelope& out);

// Reads an envelope from JSON text. Beyond the rules above, a key given twice is refused:
// the parsed value alone cannot show it, as the parser keeps the last of the two.
Result<MessageEnvelope> decode_envelope_text(std::string_view text);

// Compact JSON, keys in wire order.
std::string envelope_text(const MessageEnvelope& envelope);

// The body of a plaintext envelope.
struct RelayPlaintextPayload {
  std::string content;
  std::optional<std::string> reply_to;
};
inline constexpr auto fields_of(const RelayPlaintextPayload*) {
  return std::tuple{field("content", &RelayPlaintextPayload::content),
                    field("replyTo", &RelayPlaintextPayload::reply_to)};
}

// Compact JSON with exactly `content` and `replyTo` (null when there is no reply).
std::string relay_plaintext_body_text(const RelayPlaintextPayload& body);

bool is_plaintext_form(std::span<const unsigned char> nonce,
                       std::span<const unsigned char> signature);

// The body of a plaintext-form envelope, or none for anything it cannot read: not both
// markers, bytes that are not UTF-8, base64 that is not strict standard form, JSON that is
// not a body. It never fails otherwise.
std::optional<RelayPlaintextPayload> decode_relay_plaintext_payload(
    std::span<const unsigned char> ciphertext, std::span<const unsigned char> nonce,
    std::span<const unsigned char> signature);

inline std::span<const unsigned char> text_bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace vesk
