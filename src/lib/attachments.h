#pragma once
// Attachments: sealed under their chat's session key and kept in the database only.

#include <string>
#include <tuple>

#include "lib/app_state.h"
#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct SaveAttachmentResult {
  std::string attachment_id;
};
inline constexpr auto fields_of(const SaveAttachmentResult*) {
  return std::tuple{field("attachmentId", &SaveAttachmentResult::attachment_id)};
}

Result<SaveAttachmentResult> save_attachment(AppState& state, const std::string& message_id,
                                             const std::string& chat_id,
                                             const std::string& filename,
                                             const std::string& mime_type,
                                             const std::string& base64_data);

// The attachment's bytes as standard base64.
Result<std::string> load_attachment(AppState& state, const std::string& attachment_id);

}  // namespace vesk
