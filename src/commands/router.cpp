/*
 * Looks up a command by name in a table built once and runs its handler, and words the refusals
 * that callers see. The handler does the decoding, the lock check and the encoding of the reply.
 */
#include "commands/router.h"

namespace vesk {

std::string not_available(std::string_view name) {
  return std::string(name) + " is not available yet";
}

std::string invalid_argument(std::string_view command, std::string_view key,
                             const std::string& reason) {
  return "invalid argument `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + reason;
}

// With an outline whose `cmd` is "list_chats", the text starts "invalid arguments for command
// `list_chats`: ". Without a string `cmd` the fault falls through to the general wording.
std::string refused_call_text(const JsonFault& fault, std::string_view malformed) {
  if (fault.kind == JsonFault::Kind::TooDeep && fault.outline.is_object()) {
    auto cmd = fault.outline.find("cmd");
    if (cmd != fault.outline.end() && cmd->is_string())
      return "invalid arguments for command `" + cmd->get<std::string>() + "`: " + fault.text;
  }
  return std::string(malformed) + ": " + fault.text;
}

const CommandTable& command_table() {
  // A function-local static is initialised once, on first use, even when threads race for it, and
  // is read-only afterwards. `add` uses `emplace`, so if two domains declare the same name, the
  // one added first stays.
  static const CommandTable table = [] {
    CommandTable t;
    add_vault_commands(t);
    add_audit_commands(t);
    add_identity_commands(t);
    add_chat_commands(t);
    add_queue_commands(t);
    add_ingest_commands(t);
    add_backup_commands(t);
    add_agent_commands(t);
    add_speech_commands(t);
    add_tool_commands(t);
    return t;
  }();
  return table;
}

std::optional<CommandReply> command_router(AppState& state, const EventSink& events,
                                           std::string_view name, const Json& args) {
  const auto& table = command_table();
  auto it = table.find(name);
  if (it == table.end()) return std::nullopt;
  CommandContext ctx{state, events};
  return it->second.handler(ctx, args);
}

}  // namespace vesk
