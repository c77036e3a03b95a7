#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commands/router.h"

namespace vesk {

void add_speech_commands(CommandTable& t) {
  add(t, make_command("stt_status", Gate::Open, not_built<>("stt_status")));
  add(t, make_command(
             "set_stt_config", Gate::Locked, {"bin", "modelPath"},
             not_built<std::optional<std::string>, std::optional<std::string>>("set_stt_config")));
  add(t, make_command("stt_transcribe", Gate::Open, {"audioPath"},
                      not_built<std::string>("stt_transcribe")));
  add(t, make_command("tts_speak", Gate::Open, {"text"}, not_built<std::string>("tts_speak")));
}

}  // namespace vesk
