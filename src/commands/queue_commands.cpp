/*
 * Registers sending, the pending queue and the online switch. The message and queue commands need
 * an unlocked app, while the online mode can be changed in either lock state.
 */
#include <optional>
#include <string>

#include "lib/online_mode.h"
#include "lib/queue.h"
#include "commands/router.h"

namespace vesk {

void add_queue_commands(CommandTable& t) {
  // Only `replyTo` may be left out: its optional type turns a missing key into nullopt. Without
  // `chatId`, for instance, the call is refused as an invalid argument and nothing is sent.
  add(t, make_command("send_message", Gate::Locked, {"chatId", "senderId", "plaintext", "replyTo"},
                      [](CommandContext& ctx, std::string chat_id, std::string sender_id,
                         std::string plaintext, std::optional<std::string> reply_to) {
                        return send_message(ctx.state, chat_id, sender_id, plaintext, reply_to);
                      }));
  add(t, make_command("list_pending_queue", Gate::Locked,
                      [](CommandContext& ctx) { return list_pending_queue(ctx.state); }));
  add(t, make_command("mark_queue_sent", Gate::Locked, {"queueId"},
                      [](CommandContext& ctx, std::string queue_id) {
                        return mark_queue_sent(ctx.state, queue_id);
                      }));
  add(t, make_command(
             "set_online_mode", Gate::Open, {"onlineMode"},
             [](CommandContext& ctx, bool online) { return set_online_mode(ctx.state, online); }));
}

}  // namespace vesk
