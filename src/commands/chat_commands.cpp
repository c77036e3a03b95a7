/*
 * Registers the commands for chats, messages, attachments, storage figures and the encryption
 * audit. Each entry pairs a list of JSON keys with a lambda whose parameters receive the decoded
 * values by position, and the lambda passes them on with the shared state. All of them are gated,
 * so a locked app refuses them after their arguments decode and before the lambda runs.
 */
#include <string>

#include "lib/attachments.h"
#include "lib/chats.h"
#include "lib/messages.h"
#include "commands/router.h"
#include "lib/store_report.h"

namespace vesk {

void add_chat_commands(CommandTable& t) {
  // With no key list the argument object is never read, so whatever the caller sends along is
  // ignored.
  add(t, make_command("list_chats", Gate::Locked,
                      [](CommandContext& ctx) { return list_chats(ctx.state); }));
  add(t, make_command("create_chat", Gate::Locked, {"name", "chatType"},
                      [](CommandContext& ctx, std::string name, std::string chat_type) {
                        return create_chat(ctx.state, name, chat_type);
                      }));
  // All four arguments are strings, so swapping two keys would still compile and silently swap
  // their values. The compile-time check in `make_command` compares only the counts.
  add(t, make_command(
             "ensure_linked_chat", Gate::Locked, {"chatId", "name", "chatType", "sessionKeyHex"},
             [](CommandContext& ctx, std::string chat_id, std::string name, std::string chat_type,
                std::string session_key_hex) {
               return ensure_linked_chat(ctx.state, chat_id, name, chat_type, session_key_hex);
             }));
  add(t, make_command("list_messages", Gate::Locked, {"chatId"},
                      [](CommandContext& ctx, std::string chat_id) {
                        return list_messages(ctx.state, chat_id);
                      }));
  add(t, make_command("delete_message", Gate::Locked, {"messageId"},
                      [](CommandContext& ctx, std::string message_id) {
                        return delete_message(ctx.state, message_id);
                      }));
  add(t, make_command("set_message_status", Gate::Locked, {"messageId", "status"},
                      [](CommandContext& ctx, std::string message_id, std::string status) {
                        return set_message_status(ctx.state, message_id, status);
                      }));
  // The third key, `filename`, must stay third to meet the one `PathText` parameter. The data is
  // handed on still in base64, since nothing here decodes it.
  add(t, make_command("save_attachment", Gate::Locked,
                      {"messageId", "chatId", "filename", "mimeType", "base64Data"},
                      [](CommandContext& ctx, std::string message_id, std::string chat_id,
                         PathText filename, std::string mime_type, std::string base64_data) {
                        return save_attachment(ctx.state, message_id, chat_id, filename.value,
                                               mime_type, base64_data);
                      }));
  // The id is taken as `PathText`, unlike the plain string ids of the chat and message commands,
  // and unwrapped for the callee.
  add(t, make_command("load_attachment", Gate::Locked, {"attachmentId"},
                      [](CommandContext& ctx, PathText attachment_id) {
                        return load_attachment(ctx.state, attachment_id.value);
                      }));
  add(t, make_command("storage_stats", Gate::Locked,
                      [](CommandContext& ctx) { return storage_stats(ctx.state); }));
  add(t, make_command("get_encryption_audit", Gate::Locked, {"chatId"},
                      [](CommandContext& ctx, std::string chat_id) {
                        return get_encryption_audit(ctx.state, chat_id);
                      }));
}

}  // namespace vesk
