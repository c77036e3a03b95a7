#pragma once
// The sending side: messages of the user's, stored sealed under the chat key, and the
// outbound queue of their plaintext-form envelopes for whoever delivers them.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lib/app_state.h"
#include "lib/envelope.h"
#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct QueueItem {
  std::string id;
  std::string message_id;
  std::string chat_id;
  MessageEnvelope payload;
  std::string status;
  std::int64_t attempts = 0;
  std::int64_t created_at = 0;
};
inline constexpr auto fields_of(const QueueItem*) {
  return std::tuple{field("id", &QueueItem::id),
                    field("messageId", &QueueItem::message_id),
                    field("chatId", &QueueItem::chat_id),
                    field("payload", &QueueItem::payload),
                    field("status", &QueueItem::status),
                    field("attempts", &QueueItem::attempts),
                    field("createdAt", &QueueItem::created_at)};
}

struct SendMessageResult {
  std::string message_id;
  std::string queue_id;
  std::int64_t timestamp = 0;
};
inline constexpr auto fields_of(const SendMessageResult*) {
  return std::tuple{field("messageId", &SendMessageResult::message_id),
                    field("queueId", &SendMessageResult::queue_id),
                    field("timestamp", &SendMessageResult::timestamp)};
}

Result<SendMessageResult> send_message(AppState& state, const std::string& chat_id,
                                       const std::string& sender_id, const std::string& plaintext,
                                       const std::optional<std::string>& reply_to);

// Pending items, oldest first; the first payload that is no envelope fails the whole list.
Result<std::vector<QueueItem>> list_pending_queue(AppState& state);

// Marks the item sent (again, if need be) and its message "sent"; an unknown id is no
// failure.
Result<bool> mark_queue_sent(AppState& state, const std::string& queue_id);

}  // namespace vesk
