#include "lib/agents/speech.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>

#include "base/text.h"
#include "lib/audit.h"
#include "platform/process.h"

namespace vesk {
namespace {

constexpr const char* kNoBinaryHint =
    "Install whisper.cpp and ensure whisper-cli is in PATH. Also set WHISPER_MODEL_PATH.";
constexpr const char* kNoModelHint = "Whisper binary found, but model path is missing or invalid.";
constexpr const char* kNoModelText =
    "WHISPER_MODEL_PATH not set. Configure local Whisper model path to transcribe offline.";
constexpr const char* kNoTranscript = "Transcription finished but no text emitted.";
// Bounds no voice message or spoken reply comes near, so that a program that hangs does not
// hold the command thread for ever.
constexpr std::chrono::milliseconds kTranscribeTime{300000};
constexpr std::chrono::milliseconds kSpeakTime{300000};

bool blank(std::string_view text) {
  return trim(text).empty();
}

// Unset and not valid UTF-8 both count as unset; set but empty is a value.
std::optional<std::string> env_value(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw || !is_valid_utf8(raw)) return std::nullopt;
  return std::string(raw);
}

Result<std::string> choose(Db& db, std::string_view setting, const char* variable,
                           std::string_view fallback) {
  auto stored = TRY(get_setting(db, setting));
  if (stored && !blank(*stored)) return *stored;
  if (auto value = env_value(variable)) return *value;
  return std::string(fallback);
}

// A file or a folder, links followed. Text with a NUL cannot name one.
bool entry_exists(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

Result<SttConfig> resolve_stt_config(Db& db) {
  SttConfig config;
  config.bin = TRY(choose(db, "stt_bin", "WHISPER_CPP_BIN", "whisper-cli"));
  config.model = TRY(choose(db, "stt_model_path", "WHISPER_MODEL_PATH", ""));
  return config;
}

Result<SttProviderStatus> stt_status(AppState& state) {
  auto db = TRY(open_db(state.db_path));
  auto config = TRY(resolve_stt_config(db));
  SttProviderStatus status;
  status.provider = "whisper.cpp";
  status.available = find_in_path(config.bin).has_value();
  status.model_configured = !blank(config.model) && entry_exists(config.model);
  if (!status.available)
    status.hint = kNoBinaryHint;
  else if (!status.model_configured)
    status.hint = kNoModelHint;
  status.binary_path = config.bin;
  if (!blank(config.model)) status.model_path = config.model;
  return status;
}

Result<bool> set_stt_config(AppState& state, const std::optional<std::string>& bin,
                            const std::optional<std::string>& model_path) {
  auto db = TRY(open_db(state.db_path));
  {
    auto tx = TRY(Transaction::begin(db));
    // A blank value is stored empty, which the readers take as no setting.
    if (bin) TRY(upsert_setting(db, "stt_bin", trim(*bin)));
    if (model_path) TRY(upsert_setting(db, "stt_model_path", trim(*model_path)));
    TRY(tx.commit());
  }
  TRY(append_audit(state, "set_stt_config", {{"ok", true}}));
  return true;
}

Result<std::string> stt_transcribe(AppState& state, const std::string& audio_path) {
  auto db = TRY(open_db(state.db_path));
  auto config = TRY(resolve_stt_config(db));
  // The model is tested first: without one, nothing about the audio matters yet.
  if (blank(config.model)) return std::string(kNoModelText);
  if (!entry_exists(audio_path)) return fail("Audio path does not exist");

  // The transcriber takes as long as the audio needs, within its bound.
  auto ran = TRY(run_process_in_time(
      {.argv = {config.bin, "-m", config.model, "-f", audio_path}, .timeout = kTranscribeTime}));
  if (ran.success()) {
    std::string text(trim(utf8_lossy(ran.out)));
    return text.empty() ? std::string(kNoTranscript) : text;
  }
  return utf8_lossy(ran.err);
}

Result<bool> tts_speak(AppState& state, const std::string& text) {
  if (blank(text)) return true;
  // "--" ends the options, so a text that begins with "-" is spoken, never read as one.
  auto ran = TRY(run_process_in_time({.argv = {"say", "--", text}, .timeout = kSpeakTime}));
  bool ok = ran.success();
  TRY(append_audit(state, "tts_speak", {{"ok", ok}}));
  return ok;
}

}  // namespace vesk
