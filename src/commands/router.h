#pragma once
// The command router: turns a command name and its JSON argument object into a call of the
// command's function and its outcome into the reply.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/json.h"
#include "base/strict_json.h"
#include "commands/lock_gate.h"
#include "lib/app_state.h"
#include "lib/event_sink.h"
#include "lib/records.h"

namespace vesk {

// The JSON text of the result, or the error text that rejects the call.
using CommandReply = std::expected<std::string, std::string>;

struct CommandContext {
  AppState& state;
  const EventSink& events;
};

enum class Gate { Open, Locked };

struct Command {
  std::string_view name;
  Gate gate;
  std::function<CommandReply(CommandContext&, const Json& args)> handler;
};

using CommandTable = std::unordered_map<std::string_view, Command>;

// nullopt when the name is not a command of ours: the shell then answers with its own
// not-found rejection.
std::optional<CommandReply> command_router(AppState& state, const EventSink& events,
                                           std::string_view name, const Json& args);

const CommandTable& command_table();

// The text of every command that is declared but not built.
std::string not_available(std::string_view name);

std::string invalid_argument(std::string_view command, std::string_view key,
                             const std::string& reason);

// The refusal of a call text that the strict JSON parser refused (`fault.text`), from a
// caller that reads {cmd, args} calls: a value nested too deep is an argument error of its
// command when the name could still be read, anything else is `malformed` followed by the
// fault.
std::string refused_call_text(const JsonFault& fault, std::string_view malformed);

// ---- the glue that builds table entries from typed functions ----

namespace router_detail {

template <class T>
struct callable_traits : callable_traits<decltype(&T::operator())> {};
template <class C, class R, class... A>
struct callable_traits<R (C::*)(CommandContext&, A...) const> {
  using result = R;
  using args = std::tuple<std::decay_t<A>...>;
};

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};
template <class T>
struct is_expected<Result<T>> : std::true_type {};

inline std::string error_text(const std::string& e) {
  return e;
}
inline std::string error_text(const Error& e) {
  return err_to_string(e);
}

template <class T>
CommandReply serialize(const T& value) {
  try {
    return encode(value).dump();
  } catch (const std::exception& ex) {
    // Text that is not valid UTF-8 cannot be written as JSON.
    return std::unexpected(std::string(ex.what()));
  }
}

template <class R>
CommandReply to_reply(R&& outcome) {
  using T = std::decay_t<R>;
  if constexpr (is_expected<T>::value) {
    if (!outcome) return std::unexpected(error_text(outcome.error()));
    if constexpr (std::is_void_v<typename T::value_type>) {
      return std::string("null");
    } else {
      return serialize(*outcome);
    }
  } else {
    return serialize(outcome);
  }
}

template <class T>
Decoded decode_arg(const Json& args, std::string_view command, std::string_view key, T& out) {
  auto it = args.is_object() ? args.find(std::string(key)) : args.end();
  if (!args.is_object() || it == args.end()) {
    if constexpr (is_optional<T>::value) {
      out.reset();
      return {};
    }
    return fail(invalid_argument(command, key, "missing required key `" + std::string(key) + "`"));
  }
  if (auto r = decode_into(*it, out); !r)
    return fail(invalid_argument(command, key, r.error().message));
  return {};
}

}  // namespace router_detail

// Declares one command: its name, whether the lock gate applies, the JSON keys of its
// arguments in decoding order, and its function (CommandContext&, decoded args...) -> result.
// The result may be a plain value (a command that never fails), std::expected<T, std::string>
// or Result<T>; std::expected<void, ...> answers null.
template <class F, std::size_t N>
Command make_command(std::string_view name, Gate gate, const std::array<std::string_view, N>& keys,
                     F fn) {
  using Traits = router_detail::callable_traits<F>;
  using ArgTuple = typename Traits::args;
  static_assert(std::tuple_size_v<ArgTuple> == N, "one key per argument");
  auto handler = [name, gate, keys, fn](CommandContext& ctx, const Json& args) -> CommandReply {
    ArgTuple decoded{};
    Decoded ok;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      ((ok ? (ok = router_detail::decode_arg(args, name, keys[I], std::get<I>(decoded)), 0) : 0),
       ...);
    }
    (std::make_index_sequence<N>{});
    if (!ok) return std::unexpected(ok.error().message);
    // The gate comes after decoding: a malformed call is refused for its arguments even
    // while locked.
    if (gate == Gate::Locked) {
      if (auto g = ensure_unlocked(ctx.state); !g) return std::unexpected(err_to_string(g.error()));
    }
    return router_detail::to_reply(
        std::apply([&](auto&... a) { return fn(ctx, std::move(a)...); }, decoded));
  };
  return Command{name, gate, handler};
}

template <class F, std::size_t N>
Command make_command(std::string_view name, Gate gate, const std::string_view (&keys)[N], F fn) {
  std::array<std::string_view, N> list;
  for (std::size_t i = 0; i < N; ++i) list[i] = keys[i];
  return make_command(name, gate, list, fn);
}

template <class F>
Command make_command(std::string_view name, Gate gate, F fn) {
  return make_command(name, gate, std::array<std::string_view, 0>{}, fn);
}

// The body of a declared command that is not built yet.
template <class... A>
auto not_built(std::string_view name) {
  return [name](CommandContext&, A...) -> std::expected<Json, std::string> {
    return std::unexpected(not_available(name));
  };
}

// Each domain adds its commands to the table.
void add_vault_commands(CommandTable& table);
void add_audit_commands(CommandTable& table);
void add_identity_commands(CommandTable& table);
void add_chat_commands(CommandTable& table);
void add_queue_commands(CommandTable& table);
void add_ingest_commands(CommandTable& table);
void add_backup_commands(CommandTable& table);
void add_agent_commands(CommandTable& table);
void add_speech_commands(CommandTable& table);
void add_tool_commands(CommandTable& table);

inline void add(CommandTable& table, Command command) {
  auto name = command.name;
  table.emplace(name, std::move(command));
}

}  // namespace vesk
