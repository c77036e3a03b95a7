/*
 * Registers the agent commands in the table it is given, each as a name, a gate, argument names
 * and a lambda that forwards to the agent library. The lambdas hold no logic of their own: they
 * pick what the call needs from the context, pass the arguments on and return the result as it
 * comes. Here the commands behind Gate::Locked are the ones that use ctx.state, while those behind
 * Gate::Open ignore the context.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/router.h"
#include "lib/agents/agent_config.h"
#include "lib/agents/devin.h"
#include "lib/agents/image.h"
#include "lib/agents/limits.h"
#include "lib/agents/llm.h"
#include "lib/agents/openclaw.h"
#include "lib/agents/orchestrate.h"
#include "lib/agents/registry.h"
#include "lib/agents/runs.h"
#include "lib/agents/stream.h"

namespace vesk {

void add_agent_commands(CommandTable& t) {
  add(t, make_command("list_agents", Gate::Locked,
                      [](CommandContext& ctx) { return list_agents(ctx.state); }));
  // The whole configuration arrives as one argument, "agent", already typed as an AgentConfig.
  add(t, make_command("upsert_agent", Gate::Locked, {"agent"},
                      [](CommandContext& ctx, AgentConfig agent) {
                        return upsert_agent(ctx.state, agent);
                      }));
  add(t, make_command("agent_health", Gate::Open, [](CommandContext&) { return agent_health(); }));
  add(t, make_command("ollama_models", Gate::Open,
                      [](CommandContext&) { return ollama_models_internal(); }));
  // The argument names stand in the same order as the lambda's parameters after the context. Both
  // are strings here, so swapping two names would still compile and send the prompt as the model.
  add(t, make_command("run_ollama_chat", Gate::Open, {"model", "prompt"},
                      [](CommandContext&, std::string model, std::string prompt) {
                        return run_ollama_chat_internal(model, prompt);
                      }));
  add(t,
      make_command("run_openclaw", Gate::Locked, {"agent", "input", "background"},
                   [](CommandContext& ctx, std::string agent, std::string input, bool background) {
                     return run_openclaw(ctx.state, agent, input, background);
                   }));
  add(t, make_command("run_devin_agent", Gate::Locked, {"agent", "input", "timeoutMs"},
                      [](CommandContext& ctx, std::string agent, std::string input,
                         std::uint64_t timeout_ms) {
                        return run_devin_agent(ctx.state, agent, input, timeout_ms);
                      }));
  // The retry count is an 8-bit unsigned value, so it cannot exceed 255; the timeout is 64 bits
  // wide and unsigned.
  add(t, make_command("run_orchestrated_agent", Gate::Locked,
                      {"agent", "input", "profile", "retries", "timeoutMs"},
                      [](CommandContext& ctx, std::string agent, std::string input,
                         std::string profile, std::uint8_t retries, std::uint64_t timeout_ms) {
                        return run_orchestrated_agent(ctx.state, agent, input, profile, retries,
                                                      timeout_ms);
                      }));
  // Takes the arguments of run_orchestrated_agent preceded by a stream and a chat id, and is the
  // one command here that also hands over ctx.events.
  add(t, make_command("run_orchestrated_agent_stream", Gate::Locked,
                      {"streamId", "chatId", "agent", "input", "profile", "retries", "timeoutMs"},
                      [](CommandContext& ctx, std::string stream_id, std::string chat_id,
                         std::string agent, std::string input, std::string profile,
                         std::uint8_t retries, std::uint64_t timeout_ms) {
                        return run_orchestrated_agent_stream(ctx.state, ctx.events, stream_id,
                                                             chat_id, agent, input, profile,
                                                             retries, timeout_ms);
                      }));
  // The limit is optional and is passed on even when empty, so the choice of a default is left to
  // list_agent_runs.
  add(t, make_command("list_agent_runs", Gate::Locked, {"limit"},
                      [](CommandContext& ctx, std::optional<std::int64_t> limit) {
                        return list_agent_runs(ctx.state, limit);
                      }));
  add(t,
      make_command("nano_banana_call", Gate::Open, {"prompt"},
                   [](CommandContext&, std::string prompt) { return nano_banana_call(prompt); }));
}

}  // namespace vesk
