#pragma once
// What the store holds, in counts, and which identity guards a chat.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "lib/app_state.h"
#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct StorageStats {
  std::int64_t chats = 0;
  std::int64_t messages = 0;
  std::int64_t attachments = 0;
  std::int64_t pending_queue = 0;
  std::optional<std::int64_t> last_message_ts;
};
inline constexpr auto fields_of(const StorageStats*) {
  return std::tuple{field("chats", &StorageStats::chats),
                    field("messages", &StorageStats::messages),
                    field("attachments", &StorageStats::attachments),
                    field("pendingQueue", &StorageStats::pending_queue),
                    field("lastMessageTs", &StorageStats::last_message_ts)};
}

struct EncryptionAuditInfo {
  std::string chat_id;
  std::string provider;
  std::string key_fingerprint;
  std::int64_t message_count = 0;
};
inline constexpr auto fields_of(const EncryptionAuditInfo*) {
  return std::tuple{field("chatId", &EncryptionAuditInfo::chat_id),
                    field("provider", &EncryptionAuditInfo::provider),
                    field("keyFingerprint", &EncryptionAuditInfo::key_fingerprint),
                    field("messageCount", &EncryptionAuditInfo::message_count)};
}

Result<StorageStats> storage_stats(AppState& state);

// The fingerprint names the device identity (its public key), not the chat key, which
// never leaves the back end; the chat need not exist.
Result<EncryptionAuditInfo> get_encryption_audit(AppState& state, const std::string& chat_id);

}  // namespace vesk
