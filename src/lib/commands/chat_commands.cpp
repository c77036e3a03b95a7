/*
 * Adds the chat, message, attachment and storage commands to the caller's table, every one under
 * Gate::Locked. Each entry gives its command name twice, to make_command and to its handler, and
 * the two must be changed together. The argument names in braces match the handler's type
 * parameters in number; a command without arguments, such as list_chats, has neither.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"

namespace vesk {

void add_chat_commands(CommandTable& t) {
  add(t, make_command("list_chats", Gate::Locked, not_built<>("list_chats")));
  add(t, make_command("create_chat", Gate::Locked, {"name", "chatType"},
                      not_built<std::string, std::string>("create_chat")));
  add(t, make_command(
             "ensure_linked_chat", Gate::Locked, {"chatId", "name", "chatType", "sessionKeyHex"},
             not_built<std::string, std::string, std::string, std::string>("ensure_linked_chat")));
  add(t, make_command("list_messages", Gate::Locked, {"chatId"},
                      not_built<std::string>("list_messages")));
  add(t, make_command("delete_message", Gate::Locked, {"messageId"},
                      not_built<std::string>("delete_message")));
  add(t, make_command("set_message_status", Gate::Locked, {"messageId", "status"},
                      not_built<std::string, std::string>("set_message_status")));
  // Five names stand against five parameters of the same type, so two names in the wrong order
  // would still compile.
  add(t, make_command("save_attachment", Gate::Locked,
                      {"messageId", "chatId", "filename", "mimeType", "base64Data"},
                      not_built<std::string, std::string, std::string, std::string, std::string>(
                          "save_attachment")));
  add(t, make_command("load_attachment", Gate::Locked, {"attachmentId"},
                      not_built<std::string>("load_attachment")));
  add(t, make_command("storage_stats", Gate::Locked, not_built<>("storage_stats")));
  add(t, make_command("get_encryption_audit", Gate::Locked, {"chatId"},
                      not_built<std::string>("get_encryption_audit")));
}

}  // namespace vesk
