/*
 * Builds the script that gives the page its bridge to the shell, and handles both directions of
 * the traffic. The page sends JSON text with a token, which parse_page_call checks and turns into
 * a PageCall. Answers go back as the {ok, value | error} text from page_reply, and events as
 * scripts from event_script. The same token must be given to the script, the parser and the event
 * builder, or calls are refused and events ignored.
 */
#include "shell/page_api.h"

#include <sodium.h>

#include "base/strict_json.h"

namespace vesk {

std::string new_page_token() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  // 32 random bytes give 64 hex digits, plus one place for the NUL that sodium_bin2hex writes.
  char hex[sizeof bytes * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
  return hex;
}

// The script installs itself only in the top frame and only once per document. In it, send adds
// the token and turns a reply into a resolved or rejected promise; listen stores the handler under
// the id the shell returns. unlisten drops the handler before it tells the shell, so it gets no
// more events even while that call is under way. emit catches what a handler throws so the
// remaining listeners still run.
std::string page_api_script(std::string_view token) {
  // The token lives only in this closure; the page sees frozen functions.
  std::string script = R"JS((() => {
  if (window.top !== window || window.__VESK_SHELL__) return;
  const token = "@TOKEN@";
  const channel = window.webkit.messageHandlers.@HANDLER@;
  const post = channel.postMessage.bind(channel);
  const send = (message) =>
    post(JSON.stringify(Object.assign({ token }, message))).then((text) => {
      const reply = JSON.parse(text);
      if (reply.ok) return reply.value;
      throw reply.error;
    });
  const listeners = new Map();
  const emit = (t, event, payload) => {
    if (t !== token) return;
    for (const [id, l] of listeners) {
      if (l.event !== event) continue;
      try {
        l.handler({ event, id, payload });
      } catch (e) {
        console.error(e);
      }
    }
  };
  const api = {
    inDesktop: true,
    invoke(cmd, args) {
      return send({ kind: 'invoke', cmd: String(cmd), args: args === undefined ? {} : args });
    },
    listen(event, handler) {
      return send({ kind: 'listen', event: String(event) }).then((id) => {
        listeners.set(id, { event: String(event), handler });
        return () => api.unlisten(event, id);
      });
    },
    unlisten(event, id) {
      listeners.delete(id);
      return send({ kind: 'unlisten', event: String(event), id }).then(() => undefined);
    },
  };
  Object.freeze(api);
  Object.defineProperty(window, '__VESK_SHELL__', { value: api, enumerable: true });
  Object.defineProperty(window, '__VESK_SHELL_EMIT__', { value: Object.freeze(emit) });
})();
)JS";
  // Replaces the first occurrence only, so each placeholder must occur exactly once; a missing one
  // would make replace throw. Values go in unescaped, which suits a token of hex digits.
  auto replace = [&](std::string_view key, std::string_view value) {
    auto at = script.find(key);
    script.replace(at, key.size(), value);
  };
  replace("@TOKEN@", token);
  replace("@HANDLER@", kMessageHandler);
  return script;
}

std::string event_script(std::string_view token, std::string_view event,
                         std::string_view payload_json) {
  Json name = std::string(event);
  // The name is dumped as pure ASCII with its quotes, while the payload is pasted as it stands and
  // so must be valid JSON text. The leading test makes this a no-op in a document where the bridge
  // is not installed.
  return "window.__VESK_SHELL_EMIT__ && window.__VESK_SHELL_EMIT__(\"" + std::string(token) +
         "\", " + name.dump(-1, ' ', true) + ", " + std::string(payload_json) + ");";
}

std::string page_error(std::string_view message) {
  Json text = std::string(message);
  // An error text may hold bytes that are not UTF-8; by default dump would throw on them, so they
  // are replaced.
  return "{\"ok\":false,\"error\":" + text.dump(-1, ' ', false, Json::error_handler_t::replace) +
         "}";
}

std::string page_value(std::string_view json) {
  // The text is not parsed again, so it must already be one complete JSON value, or the page's
  // JSON.parse fails.
  return "{\"ok\":true,\"value\":" + std::string(json) + "}";
}

std::string page_reply(std::string_view name, const std::optional<CommandReply>& reply) {
  // An empty optional means no command has that name; an error inside it means the command ran and
  // failed.
  if (!reply) return page_error("Command " + std::string(name) + " not found");
  if (!*reply) return page_error(reply->error());
  return page_value(**reply);
}

bool is_valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Proves the sender first and looks at the call second. Until the token matches, every fault gets
// the same refusal with the flag set to true; afterwards the flag is false and the text tells what
// is wrong.
std::expected<PageCall, CallRefusal> parse_page_call(std::string_view message,
                                                     std::string_view token) {
  auto refused = [] {
    return std::unexpected(CallRefusal{true, "Calls are accepted only from the app's own page"});
  };
  auto malformed = [](std::string text) {
    return std::unexpected(CallRefusal{false, std::move(text)});
  };
  auto parsed = parse_strict_json(message);
  // Text with broken syntax has no token to read. Other faults come with an outline of the
  // message, in which the token can still be looked up.
  if (!parsed && parsed.error().kind == JsonFault::Kind::Syntax) return refused();
  // A refused text is still answered as our page's only when it carries the token.
  Json& j = parsed ? *parsed : parsed.error().outline;
  if (!j.is_object()) return refused();
  auto t = j.find("token");
  if (t == j.end() || !t->is_string()) return refused();
  const auto& given = t->get_ref<const std::string&>();
  // The sizes are compared first because sodium_memcmp reads the same number of bytes from both
  // sides. It takes equally long wherever the difference lies, and an empty expected token matches
  // nothing.
  if (given.size() != token.size() || token.empty() ||
      sodium_memcmp(given.data(), token.data(), token.size()) != 0)
    return refused();

  if (!parsed) return malformed(refused_call_text(parsed.error(), "Malformed call"));

  auto kind = j.find("kind");
  if (kind == j.end() || !kind->is_string()) return malformed("Malformed call");
  PageCall call;
  if (*kind == "invoke") {
    auto cmd = j.find("cmd");
    if (cmd == j.end() || !cmd->is_string()) return malformed("Malformed call: no command name");
    call.cmd = cmd->get<std::string>();
    auto args = j.find("args");
    // Missing arguments become an empty object, but an explicit null is passed on as null.
    call.args = args == j.end() ? Json::object() : std::move(*args);
    return call;
  }
  if (*kind != "listen" && *kind != "unlisten") return malformed("Malformed call");
  call.kind = *kind == "listen" ? PageCall::Kind::Listen : PageCall::Kind::Unlisten;
  auto event = j.find("event");
  if (event == j.end() || !event->is_string() || !is_valid_event_name(event->get<std::string>()))
    return malformed("Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`");
  call.event = event->get<std::string>();
  if (call.kind == PageCall::Kind::Unlisten) {
    auto id = j.find("id");
    // The id must be a whole number without a sign, so -1 and 1.5 are refused.
    if (id == j.end() || !id->is_number_unsigned())
      return malformed("Malformed call: no listener id");
    call.id = id->get<std::uint64_t>();
  }
  return call;
}

bool is_own_page(std::string_view uri, std::string_view dev_url) {
  // The slash ends the origin, so a longer host that merely begins with ours does not match.
  std::string own = std::string(kPageOrigin) + "/";
  if (uri.starts_with(own)) return true;
  // Every text starts with an empty string, so without the first test an unset dev_url would admit
  // any page.
  return !dev_url.empty() && uri.starts_with(dev_url);
}

}  // namespace vesk
