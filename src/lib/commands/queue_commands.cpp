/*
 * Adds the message queue commands to the caller's table: the three that send, list or mark
 * messages have a locked gate, and set_online_mode an open one.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/router.h"

namespace vesk {

void add_queue_commands(CommandTable& t) {
  // Names and types pair by position, so the optional string belongs to replyTo.
  add(t, make_command("send_message", Gate::Locked, {"chatId", "senderId", "plaintext", "replyTo"},
                      not_built<std::string, std::string, std::string, std::optional<std::string>>(
                          "send_message")));
  add(t, make_command("list_pending_queue", Gate::Locked, not_built<>("list_pending_queue")));
  add(t, make_command("mark_queue_sent", Gate::Locked, {"queueId"},
                      not_built<std::string>("mark_queue_sent")));
  add(t, make_command("set_online_mode", Gate::Open, {"onlineMode"},
                      not_built<bool>("set_online_mode")));
}

}  // namespace vesk
