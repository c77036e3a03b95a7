/*
 * Registers the speech commands for status, configuration, transcription and speaking. Only the
 * configuration change passes through the lock gate. Paths arrive as `PathText` and are unwrapped
 * to plain strings before the call.
 */
#include <optional>
#include <string>

#include "commands/router.h"
#include "lib/agents/speech.h"

namespace vesk {

void add_speech_commands(CommandTable& t) {
  add(t, make_command("stt_status", Gate::Open,
                      [](CommandContext& ctx) { return stt_status(ctx.state); }));
  add(t, make_command("set_stt_config", Gate::Locked, {"bin", "modelPath"},
                      [](CommandContext& ctx, std::optional<PathText> bin,
                         std::optional<PathText> model_path) {
                        // Carries absence through the unwrapping: a missing key stays nullopt,
                        // while an empty path would become an optional holding an empty string.
                        // The callee can therefore tell the two apart.
                        auto text = [](const std::optional<PathText>& p) {
                          return p ? std::optional<std::string>(p->value) : std::nullopt;
                        };
                        return set_stt_config(ctx.state, text(bin), text(model_path));
                      }));
  add(t, make_command("stt_transcribe", Gate::Open, {"audioPath"},
                      [](CommandContext& ctx, PathText audio_path) {
                        return stt_transcribe(ctx.state, audio_path.value);
                      }));
  add(t, make_command("tts_speak", Gate::Open, {"text"}, [](CommandContext& ctx, std::string text) {
        return tts_speak(ctx.state, text);
      }));
}

}  // namespace vesk
