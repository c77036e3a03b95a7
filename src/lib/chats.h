#pragma once
// Chats and their session keys: one random 32-byte key per chat, stored wrapped by the
// master key and unwrapped on every use.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/app_state.h"
#include "lib/db.h"
#include "lib/records.h"
#include "lib/vault.h"

namespace vesk {

struct ChatSummary {
  std::string id;
  std::string name;
  std::string chat_type;
  bool pinned = false;
  std::int64_t unread_count = 0;
  std::optional<std::int64_t> last_timestamp;
};
inline constexpr auto fields_of(const ChatSummary*) {
  return std::tuple{field("id", &ChatSummary::id),
                    field("name", &ChatSummary::name),
                    field("chatType", &ChatSummary::chat_type),
                    field("pinned", &ChatSummary::pinned),
                    field("unreadCount", &ChatSummary::unread_count),
                    field("lastTimestamp", &ChatSummary::last_timestamp)};
}

// The chat's session key, sealed under the master key as stored. "Chat not found" for a
// missing chat.
Result<Blob> wrapped_chat_session_key(Db& db, std::string_view chat_id);
// The chat's session key, opened. A key that does not open (a backup of another device
// restored, a master key lost, a damaged blob) is an error and stays as it is: a key put in
// its place would seal new messages beside old ones that nothing could open any more, while
// the right master key still opens the old key.
Result<Blob> get_chat_session_key(AppState& state, Db& db, std::string_view chat_id);

Result<std::vector<ChatSummary>> list_chats(AppState& state);
Result<ChatSummary> create_chat(AppState& state, const std::string& name,
                                const std::string& chat_type);
// A chat whose id and key another party chose; an existing chat is returned untouched.
Result<ChatSummary> ensure_linked_chat(AppState& state, const std::string& chat_id,
                                       const std::string& name, const std::string& chat_type,
                                       const std::string& session_key_hex);

// Any standard text form of a UUID: hyphenated, 32 plain digits, braced or URN, either case.
bool is_uuid_text(std::string_view text);

// The insert shared by every path that makes a chat.
Result<void> insert_chat(Db& db, std::string_view id, std::string_view name,
                         std::string_view chat_type, std::int64_t created_at,
                         std::int64_t updated_at, const Blob& wrapped_key);

}  // namespace vesk
