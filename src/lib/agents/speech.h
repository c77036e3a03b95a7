#pragma once
// Local speech: a transcriber of the whisper.cpp family run on one audio file with a model,
// configured by two settings (or the environment), and the speech program `say`.

#include <optional>
#include <string>
#include <tuple>

#include "lib/app_state.h"
#include "lib/db.h"
#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct SttProviderStatus {
  std::string provider;
  bool available = false;
  std::optional<std::string> hint;
  std::optional<std::string> binary_path;
  std::optional<std::string> model_path;
  bool model_configured = false;
};
inline constexpr auto fields_of(const SttProviderStatus*) {
  return std::tuple{field("provider", &SttProviderStatus::provider),
                    field("available", &SttProviderStatus::available),
                    field("hint", &SttProviderStatus::hint),
                    field("binaryPath", &SttProviderStatus::binary_path),
                    field("modelPath", &SttProviderStatus::model_path),
                    field("modelConfigured", &SttProviderStatus::model_configured)};
}

// The transcriber and its model as configured: a setting that is not blank, else the
// environment variable whenever it is set (even empty), else the built-in choice.
struct SttConfig {
  std::string bin;
  std::string model;
};
Result<SttConfig> resolve_stt_config(Db& db);

Result<SttProviderStatus> stt_status(AppState& state);
Result<bool> set_stt_config(AppState& state, const std::optional<std::string>& bin,
                            const std::optional<std::string>& model_path);
// The transcript, or a hint or the transcriber's error output as text.
Result<std::string> stt_transcribe(AppState& state, const std::string& audio_path);
// Whether `say` spoke the text (true at once for a blank text).
Result<bool> tts_speak(AppState& state, const std::string& text);

}  // namespace vesk
