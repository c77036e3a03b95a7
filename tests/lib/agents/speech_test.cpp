/*
 * Drives the speech commands stt_status, set_stt_config, stt_transcribe and tts_speak through the
 * command router, with recording shell fakes in place of whisper-cli and say. Each test gets its
 * own home, search path and unlocked app state; the settings, the environment and the audit log
 * carry effects from one call to the next. A test seeds settings or variables, sends a command,
 * then checks the JSON reply against the fake's recorded arguments and the audit lines. The last
 * test leaves the fakes and runs installed speech programs, skipping itself when they are absent.
 */
#include "lib/agents/speech.h"

#include <gtest/gtest.h>

#include <sstream>

#include "commands/router.h"
#include "lib/db.h"
#include "lib/digests.h"
#include "support/basic_tools.h"
#include "support/env_overrides.h"
#include "support/fake_bin.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using vesk::testing::EnvOverrides;
using vesk::testing::FakeBin;
using vesk::testing::TempHome;
using Calls = std::vector<std::vector<std::string>>;

// The children see the fakes and the basic tools only; the stand-ins are off unless a test
// turns them on.
class SpeechTest : public ::testing::Test {
 protected:
  // The fakes' folder comes first on PATH, so a fake hides a basic tool of the same name. Both
  // whisper variables are cleared so the developer's own environment cannot decide a result, and
  // the app is unlocked because set_stt_config is refused while it is locked.
  void SetUp() override {
    vesk::testing::link_basic_tools(tools);
    env.set("PATH", bin.dir().string() + ":" + tools.string());
    env.set("VESK_STANDINS_DIR", "");
    env.unset("WHISPER_CPP_BIN");
    env.unset("WHISPER_MODEL_PATH");
    **state->locked.lock() = false;
  }

  // The router's answer has two layers: the outer one is checked here, while the inner one, reply
  // text or error, goes back to the test, which may be expecting the error.
  CommandReply call(std::string_view name, const Json& args = Json::object()) {
    auto reply = command_router(*state, events, name, args);
    EXPECT_TRUE(reply.has_value()) << name;
    return *reply;
  }
  // For commands that must succeed. An error is reported with its text and gives a null Json, so
  // the caller's own comparison still runs.
  Json value(std::string_view name, const Json& args = Json::object()) {
    auto reply = call(name, args);
    EXPECT_TRUE(reply) << name << ": " << (reply ? "" : reply.error());
    return reply ? Json::parse(*reply) : Json();
  }
  // Writes a setting as it stands (set_stt_config would trim it).
  void store(const std::string& key, const std::string& text) {
    auto db = open_db(state->db_path);
    ASSERT_TRUE(db && upsert_setting(*db, key, text));
  }
  // Tells a key that was not stored (nullopt) from one stored as empty text, a difference
  // SetConfigTrimsStoresAndAudits depends on.
  std::optional<std::string> setting(const std::string& key) {
    auto db = open_db(state->db_path);
    return *get_setting(*db, key);
  }
  std::vector<Json> audit_lines() {
    std::vector<Json> out;
    std::istringstream in(vesk::testing::read_text(state->audit_log_path));
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(Json::parse(line));
    return out;
  }

  FakeBin bin;
  TempHome scratch;
  // Members are initialised in declaration order: this path needs scratch, and state needs home,
  // so both must stay declared before their users.
  fs::path tools = scratch.path() / "tools";
  EnvOverrides env;
  TempHome home;
  std::unique_ptr<AppState> state = vesk::testing::make_state(home);
  EventSink events = [](std::string_view, const std::string&) {};
};

TEST_F(SpeechTest, StatusResolvesSettingThenEnvironmentThenDefault) {
  bin.add("whisper-cli", "exit 0");
  auto model_dir = scratch.path() / "models";
  fs::create_directories(model_dir);
  auto model_file = scratch.path() / "ggml.bin";
  vesk::testing::write_text(model_file, "m");
  auto plain_file = scratch.path() / "not-executable";
  vesk::testing::write_text(plain_file, "x");
  const std::string fake = (bin.dir() / "whisper-cli").string();
  // The two hints have a rank: when binary and model are both unusable, as in "empty variable is
  // used", the reply carries this one.
  const char* no_binary =
      "Install whisper.cpp and ensure whisper-cli is in PATH. Also set WHISPER_MODEL_PATH.";
  const char* no_model = "Whisper binary found, but model path is missing or invalid.";

  // For the variables, nullopt means unset and "" means set but empty, which are different cases.
  // For the settings, nullopt is stored as "", which counts as not configured.
  struct Case {
    const char* label;
    std::optional<std::string> stt_bin, env_bin, stt_model, env_model;
    std::string binary_path;
    bool available;
    std::optional<std::string> model_path;
    bool configured;
    std::optional<std::string> hint;
  };
  // Blankness is judged on trimmed text but the value is used as it stands: "  \t" falls through
  // to the variable, while " " + fake is kept with its leading space, names no file and so is
  // unavailable. An empty WHISPER_CPP_BIN does not fall through to whisper-cli, yet a model
  // variable of blanks gives a null modelPath.
  const Case cases[] = {
      {"nothing set", {}, {}, {}, {}, "whisper-cli", true, {}, false, no_model},
      {"empty variable is used", {}, "", {}, {}, "", false, {}, false, no_binary},
      {"blank setting falls back",
       "  \t",
       "/opt/nowhere/whisper",
       {},
       {},
       "/opt/nowhere/whisper",
       false,
       {},
       false,
       no_binary},
      {"setting wins", fake, "/opt/nowhere/whisper", {}, {}, fake, true, {}, false, no_model},
      {"setting used untrimmed", " " + fake, {}, {}, {}, " " + fake, false, {}, false, no_binary},
      {"not executable",
       plain_file.string(),
       {},
       {},
       {},
       plain_file.string(),
       false,
       {},
       false,
       no_binary},
      {"not UTF-8 counts as unset",
       {},
       "\xff\xfe",
       {},
       {},
       "whisper-cli",
       true,
       {},
       false,
       no_model},
      {"model folder",
       {},
       {},
       {},
       model_dir.string(),
       "whisper-cli",
       true,
       model_dir.string(),
       true,
       {}},
      {"model file from the setting",
       {},
       {},
       model_file.string(),
       "/elsewhere",
       "whisper-cli",
       true,
       model_file.string(),
       true,
       {}},
      {"blank model setting falls back",
       {},
       {},
       " ",
       model_file.string(),
       "whisper-cli",
       true,
       model_file.string(),
       true,
       {}},
      {"missing model",
       {},
       {},
       {},
       "/no/such/model",
       "whisper-cli",
       true,
       "/no/such/model",
       false,
       no_model},
      {"model of blanks", {}, {}, {}, "   ", "whisper-cli", true, {}, false, no_model},
      {"no binary, good model",
       {},
       "",
       {},
       model_dir.string(),
       "",
       false,
       model_dir.string(),
       true,
       no_binary},
  };
  // Every row writes both settings and sets or clears both variables, so nothing is left over from
  // the row before.
  for (const auto& c : cases) {
    store("stt_bin", c.stt_bin.value_or(""));
    store("stt_model_path", c.stt_model.value_or(""));
    c.env_bin ? env.set("WHISPER_CPP_BIN", *c.env_bin) : env.unset("WHISPER_CPP_BIN");
    c.env_model ? env.set("WHISPER_MODEL_PATH", *c.env_model) : env.unset("WHISPER_MODEL_PATH");
    // The comparison is on dumped text, so the order in which keys are added here is part of what
    // is checked, and an absent hint or model must be an explicit null.
    Json expected = Json::object();
    expected["provider"] = "whisper.cpp";
    expected["available"] = c.available;
    expected["hint"] = c.hint ? Json(*c.hint) : Json();
    expected["binaryPath"] = c.binary_path;
    expected["modelPath"] = c.model_path ? Json(*c.model_path) : Json();
    expected["modelConfigured"] = c.configured;
    EXPECT_EQ(value("stt_status").dump(), expected.dump()) << c.label;
  }
  // No executable on the search path at all.
  fs::remove(bin.dir() / "whisper-cli");
  // With setting and variable both gone the default name whisper-cli is looked up again, and now
  // fails because the fake was deleted.
  store("stt_bin", "");
  env.unset("WHISPER_CPP_BIN");
  EXPECT_EQ(value("stt_status")["available"], false);
}

TEST_F(SpeechTest, SetConfigTrimsStoresAndAudits) {
  // The blanks and the line feed around the path are trimmed before storing. The null modelPath
  // writes nothing, so its key stays absent rather than empty.
  EXPECT_EQ(value("set_stt_config", {{"bin", "  /opt/w/whisper-cli \n"}, {"modelPath", nullptr}}),
            true);
  EXPECT_EQ(setting("stt_bin"), "/opt/w/whisper-cli");
  EXPECT_EQ(setting("stt_model_path"), std::nullopt);

  // Set so that both directions show: the stored /m.bin must beat it, and once the setting is
  // emptied this value must come back.
  env.set("WHISPER_MODEL_PATH", "/from/env");
  EXPECT_EQ(value("set_stt_config", {{"modelPath", " /m.bin "}}), true);
  EXPECT_EQ(value("stt_status")["modelPath"], "/m.bin");
  // A null bin leaves its setting; an empty model path is stored and falls back again.
  EXPECT_EQ(value("set_stt_config", {{"bin", nullptr}, {"modelPath", ""}}), true);
  EXPECT_EQ(setting("stt_bin"), "/opt/w/whisper-cli");
  EXPECT_EQ(setting("stt_model_path"), "");
  auto status = value("stt_status");
  EXPECT_EQ(status["binaryPath"], "/opt/w/whisper-cli");
  EXPECT_EQ(status["modelPath"], "/from/env");

  auto lines = audit_lines();
  // One line for each of the three successful calls so far.
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& line : lines) {
    EXPECT_EQ(line["event"], "set_stt_config");
    // The hashed text is the same for all three calls, so the paths that were set do not enter the
    // audit payload.
    EXPECT_EQ(line["payloadHash"], hash_text(R"({"ok":true})"));
  }

  // The explicit length 4 keeps the zero byte and the b after it; built from the literal alone,
  // the string would end at "/a" and be accepted.
  EXPECT_NE(call("set_stt_config", {{"bin", std::string("/a\0b", 4)}}).error().find("NUL"),
            std::string::npos);
  **state->locked.lock() = true;
  EXPECT_EQ(call("set_stt_config", {{"bin", "/x"}, {"modelPath", "/y"}}).error(), "App is locked");
  EXPECT_EQ(setting("stt_bin"), "/opt/w/whisper-cli");
  // Still three: neither the NUL refusal nor the locked call was audited.
  EXPECT_EQ(audit_lines().size(), 3u);
}

TEST_F(SpeechTest, TranscribeRunsTheTranscriberAndReadsItsOutcome) {
  auto audio = scratch.path() / "note.wav";
  // The content is irrelevant to the fake, which does not read it; the command only needs the path
  // to exist.
  vesk::testing::write_text(audio, "RIFF");
  // The fake's behaviour is named by the model text.
  bin.add_recording("whisper-cli", R"(case "$2" in
  blank-lines) printf '\n\n  hello world \n\n' ;;
  silent) ;;
  fails) printf 'partial'; printf '  bad model\n' >&2; exit 1 ;;
  fails-quietly) exit 3 ;;
  killed) kill -9 $$ ;;
  bytes) printf 'caf\351 ok' ;;
esac)");
  // On exit 0 the result is stdout with its outer white space trimmed, or a fixed sentence if
  // nothing is left. On a non-zero exit or a signal it is stderr untrimmed, so "fails" keeps its
  // two leading spaces and drops "partial". In "bytes", octal 351 is not valid UTF-8 and becomes
  // U+FFFD, the three bytes ef bf bd.
  struct Case {
    const char* model;
    std::string result;
  };
  for (const Case& c : {Case{"blank-lines", "hello world"},
                        Case{"silent", "Transcription finished but no text emitted."},
                        Case{"fails", "  bad model\n"}, Case{"fails-quietly", ""},
                        Case{"killed", ""}, Case{"bytes", "caf\xef\xbf\xbd ok"}}) {
    // The value goes straight to the fake as $2, after -m. These names are no real files, so
    // transcribing does not require the model to exist, unlike modelConfigured in stt_status.
    env.set("WHISPER_MODEL_PATH", c.model);
    EXPECT_EQ(value("stt_transcribe", {{"audioPath", audio.string()}}), c.result) << c.model;
  }
  EXPECT_EQ(bin.calls("whisper-cli").front(),
            (std::vector<std::string>{"-m", "blank-lines", "-f", audio.string()}));
  auto runs = bin.calls("whisper-cli").size();

  // The model is tested before the audio, and neither case runs anything.
  env.unset("WHISPER_MODEL_PATH");
  // A missing model is a successful reply carrying advice, hence value() here, whereas a missing
  // audio file is a command error.
  EXPECT_EQ(value("stt_transcribe", {{"audioPath", "/no/such.wav"}}),
            "WHISPER_MODEL_PATH not set. Configure local Whisper model path to transcribe "
            "offline.");
  env.set("WHISPER_MODEL_PATH", "silent");
  EXPECT_EQ(call("stt_transcribe", {{"audioPath", "/no/such.wav"}}).error(),
            "Audio path does not exist");
  EXPECT_NE(call("stt_transcribe", {{"audioPath", audio.string() + std::string("\0x", 2)}})
                .error()
                .find("NUL"),
            std::string::npos);
  EXPECT_EQ(bin.calls("whisper-cli").size(), runs);

  // A transcriber that cannot start fails the command; the lock does not stop it.
  env.set("WHISPER_CPP_BIN", (scratch.path() / "missing").string());
  // Contrast with "fails" above: a program that starts and exits non-zero gives a reply, one that
  // cannot start gives an error.
  EXPECT_FALSE(call("stt_transcribe", {{"audioPath", audio.string()}}).error().empty());
  env.unset("WHISPER_CPP_BIN");
  **state->locked.lock() = true;
  // The model is still "silent", so this text shows that the fake really ran while locked.
  EXPECT_EQ(value("stt_transcribe", {{"audioPath", audio.string()}}),
            "Transcription finished but no text emitted.");
  EXPECT_TRUE(audit_lines().empty());
}

TEST_F(SpeechTest, SpeakRunsSayWithTheTextAsItsOperand) {
  // $1 is "--" and $2 the text. The "--" ends option parsing, so "-v Alex" is spoken rather than
  // taken as a choice of voice.
  bin.add_recording("say", R"([ "$2" = "fail please" ] && exit 1; exit 0)");
  struct Case {
    const char* text;
    bool spoken;
    std::optional<bool> ok;  // nullopt: nothing run, nothing audited
  };
  // Blank text answers true without starting anything. Trimming serves only that test: "  hello  "
  // reaches say with its spaces.
  for (const Case& c : {Case{"   \n", false, std::nullopt}, Case{"-v Alex", true, true},
                        Case{"  hello  ", true, true}, Case{"fail please", true, false}}) {
    // Calls and audit lines pile up over the cases, so each case is measured as a difference from
    // these counts.
    auto before_calls = bin.calls("say").size();
    auto before_audit = audit_lines().size();
    EXPECT_EQ(value("tts_speak", {{"text", c.text}}), c.ok.value_or(true)) << c.text;
    EXPECT_EQ(bin.calls("say").size() - before_calls, c.spoken ? 1u : 0u) << c.text;
    if (c.spoken) {
      EXPECT_EQ(bin.calls("say").back(), (std::vector<std::string>{"--", c.text}));
    }
    auto lines = audit_lines();
    ASSERT_EQ(lines.size() - before_audit, c.ok ? 1u : 0u) << c.text;
    if (c.ok) {
      EXPECT_EQ(lines.back()["event"], "tts_speak");
      // A non-zero exit is audited with ok false and answered with false; it is not a command
      // error.
      EXPECT_EQ(lines.back()["payloadHash"],
                hash_text(*c.ok ? R"({"ok":true})" : R"({"ok":false})"));
    }
  }
  fs::remove(bin.dir() / "say");
  auto before = audit_lines().size();
  // When say cannot be started there is no outcome to record, so the command fails and the log
  // stays as it was.
  EXPECT_FALSE(call("tts_speak", {{"text", "hi"}}).error().empty());
  EXPECT_EQ(audit_lines().size(), before);
}

// The real programs: espeak-ng speaks, the whisper-cli stand-in hears it through
// pocketsphinx, and the say stand-in's WAV is not silence.
TEST_F(SpeechTest, RealSpeechRoundTrip) {
  for (const char* tool :
       {"/usr/bin/espeak-ng", "/usr/bin/sox", "/usr/bin/pocketsphinx_continuous"})
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup.sh)";
  const char* model = "/usr/share/pocketsphinx/model/en-us";
  if (!fs::exists(model)) GTEST_SKIP() << "pocketsphinx-en-us is not installed";
  env.set("PATH", "/usr/bin:/bin");
  env.set("VESK_STANDINS_DIR", std::string(VESK_SOURCE_DIR) + "/standins");

  auto wav = scratch.path() / "test.wav";
  auto spoken = vesk::testing::run_program(
      {"/usr/bin/espeak-ng", "-v", "en-us+m6", "-s", "150", "-w", wav.string(), "this is a test"},
      {{"PATH", "/usr/bin:/bin"}}, "");
  ASSERT_EQ(spoken.exit_code, 0) << spoken.err;
  ASSERT_EQ(value("set_stt_config", {{"modelPath", model}}), true);
  auto status = value("stt_status");
  EXPECT_EQ(status["available"], true);
  EXPECT_EQ(status["modelConfigured"], true);
  auto heard = value("stt_transcribe", {{"audioPath", wav.string()}});
  ASSERT_TRUE(heard.is_string());
  // One word is enough, so a recogniser that mishears the rest of the sentence does not fail the
  // test.
  EXPECT_NE(heard.get<std::string>().find("test"), std::string::npos) << heard;

  auto said = scratch.path() / "said.wav";
  env.set("VESK_SAY_WAV", said.string());
  EXPECT_EQ(value("tts_speak", {{"text", "this is a test"}}), true);
  // The -n means no output file; sox prints its statistics on stderr, which is why err is searched
  // below.
  auto stat = vesk::testing::run_program({"/usr/bin/sox", said.string(), "-n", "stat"},
                                         {{"PATH", "/usr/bin:/bin"}}, "");
  auto at = stat.err.find("Maximum amplitude:");
  ASSERT_NE(at, std::string::npos) << stat.err;
  // 18 is the length of "Maximum amplitude:", and stod skips the blanks before the number. Full
  // scale is 1.0, so 0.1 is well above silence.
  EXPECT_GT(std::stod(stat.err.substr(at + 18)), 0.1) << stat.err;
}

}  // namespace
}  // namespace vesk
