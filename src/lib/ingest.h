#pragma once
// Stores an envelope that came from the relay as a received message.

#include <string>
#include <string_view>

#include "lib/app_state.h"
#include "lib/envelope.h"
#include "base/error.h"
#include "lib/vault.h"

namespace vesk {

// True also for a message id that is already stored (nothing is written then). An unknown
// chat becomes a "direct" chat keyed by derive_chat_key.
Result<bool> ingest_remote_envelope(AppState& state, const MessageEnvelope& envelope);

// SHA-256 of the derivation prefix and the chat id: every store that ingests the same chat
// id arrives at the same key, which peers rely on.
Key32 derive_chat_key(std::string_view chat_id);

// The name of a chat made by the ingest, from the sender id and the chat id; cuts count
// characters, never bytes.
std::string ingested_chat_name(std::string_view sender_id, std::string_view chat_id);

}  // namespace vesk
