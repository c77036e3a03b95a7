#pragma once
// The page API that the shell injects into its own page (`window.__VESK_SHELL__`) and the
// calls it accepts back. The message handler is visible in every frame, frames of other
// origins included, so each call must carry the per-launch token that only the injected
// script holds.
//
// The wire between the two, written here once (the script below speaks it, parse_page_call
// reads it, page_reply writes it; web/src/shell/index.ts types the page's side):
//   the page's calls, one JSON object a script message to the handler `vesk`:
//     {"token", "kind": "invoke",   "cmd": name, "args": object (absent: {})}
//     {"token", "kind": "listen",   "event": name}                 -> the listener's id
//     {"token", "kind": "unlisten", "event": name, "id": listener}  -> null
//   the reply to each, as the message's reply value:
//     {"ok": true, "value": JSON} or {"ok": false, "error": text}; the call's promise
//     resolves with the value or rejects with the text
//   an event, run as a script in the page: __VESK_SHELL_EMIT__(token, event, payload), which
//   gives each listener of the event {event, id, payload}.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "commands/router.h"

namespace vesk {

inline constexpr std::string_view kScheme = "vesk";
inline constexpr std::string_view kPageOrigin = "vesk://app";
inline constexpr std::string_view kMessageHandler = "vesk";

struct PageCall {
  enum class Kind { Invoke, Listen, Unlisten };
  Kind kind = Kind::Invoke;
  std::string cmd;       // Invoke
  Json args;             // Invoke
  std::string event;     // Listen, Unlisten
  std::uint64_t id = 0;  // Unlisten
};

// 32 random bytes as hexadecimal.
std::string new_page_token();

// The user script: installs the frozen `window.__VESK_SHELL__` in the page it runs in.
std::string page_api_script(std::string_view token);

// The script that hands one event to the page's listeners.
std::string event_script(std::string_view token, std::string_view event,
                         std::string_view payload_json);

struct CallRefusal {
  bool foreign;  // without the token: not our page's call at all
  std::string text;
};

// A message from the page, or why it is refused.
std::expected<PageCall, CallRefusal> parse_page_call(std::string_view message,
                                                     std::string_view token);

// The reply text the page's script reads; an unknown name (`reply` empty) answers "Command
// <name> not found".
std::string page_reply(std::string_view name, const std::optional<CommandReply>& reply);
std::string page_value(std::string_view json);
std::string page_error(std::string_view message);

// Letters, digits and "-/:_", as event names are.
bool is_valid_event_name(std::string_view name);

// True for our own scheme's page, and for the development page when `dev_url` is given.
bool is_own_page(std::string_view uri, std::string_view dev_url);

}  // namespace vesk
