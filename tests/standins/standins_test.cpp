// The Linux stand-ins for the macOS programs, each run by its own command over fake Debian
// tools (or a fake sysfs), showing that it prints what the command reads.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/records.h"
#include "platform/process.h"
#include "support/fake_bin.h"
#include "tools/clipboard_monitor/clipboard_monitor.h"
#include "tools/links/links.h"
#include "tools/media_control/media_control.h"
#include "tools/projects/projects.h"
#include "tools/system_monitor/system_monitor.h"
#include "tools/vpn_check/vpn_check.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeBin;
using testing::ScopedEnv;
using testing::write_text;
using Calls = std::vector<std::vector<std::string>>;

// The scripts come straight from the source tree, so the tests run them as they stand there, with
// no install step before.
const std::string kStandins = std::string(VESK_SOURCE_DIR) + "/standins";

// The stand-ins first, then the fake Debian tools, then the basic tools.
struct StandinWorld {
  // Declared first because the members below build their values from its folders. It is also
  // destroyed last, after the variables that point into it have their old values back.
  FakeBin tools;
  ScopedEnv path{"PATH", tools.dir().string() + ":/usr/bin:/bin"};
  ScopedEnv standins{"VESK_STANDINS_DIR", kStandins};
  // Unset even on a Wayland desktop, so that the clipboard and screenshot tests, which expect
  // xclip and scrot, do not depend on the session they run in.
  ScopedEnv wayland{"WAYLAND_DISPLAY", std::nullopt};
  ScopedEnv sysfs{"VESK_SYSFS_ROOT", (tools.scratch() / "sys").string()};

  // Writes one file per key, each with the closing line feed that sysfs gives. Keys not named keep
  // their earlier files, so a second call for the same supply changes just part of it.
  void supply(const std::string& name, const std::vector<std::pair<std::string, std::string>>& v) {
    for (auto& [key, value] : v)
      write_text(tools.scratch() / "sys/class/power_supply" / name / key, value + "\n");
  }
  // A PATH of the fakes and a few basic tools, without the Debian tools this machine may have.
  std::string without_debian_tools() {
    // Call this at most once per world: create_symlink throws if the link is already there. The
    // fakes stay on the returned PATH, so a test that wants a tool missing must also remove its
    // fake.
    auto basic = tools.scratch() / "basic";
    fs::create_directories(basic);
    for (const char* tool : {"sh", "cat", "grep", "sed", "tr", "awk", "mkdir", "mv"})
      fs::create_symlink(fs::canonical(fs::path("/usr/bin") / tool), basic / tool);
    return tools.dir().string() + ":" + basic.string();
  }
  // For programs that are started without being waited for. Polls for up to 3000 times 10 ms,
  // about 30 s, and then returns what there is, so a missing call shows up in the caller's
  // comparison and not as a hang.
  Calls wait_calls(const std::string& name, std::size_t n) {
    for (int i = 0; i < 3000 && tools.calls(name).size() < n; ++i)
      std::this_thread::sleep_for(10ms);
    return tools.calls(name);
  }
};

TEST(Standins, PmsetAndSystemProfilerFromSysfs) {
  StandinWorld w;
  EXPECT_EQ(find_in_path("pmset"), fs::path(kStandins) / "pmset");
  w.supply("AC", {{"type", "Mains"}, {"online", "0"}});
  w.supply("BAT0", {{"type", "Battery"},
                    {"capacity", "87"},
                    {"status", "Discharging"},
                    {"energy_now", "30000000"},
                    {"power_now", "8000000"},
                    {"energy_full", "43500000"},
                    {"energy_full_design", "50000000"},
                    {"cycle_count", "412"}});
  // The percentage is the capacity file's value. The time left is 30000000 / 8000000 = 3.75 hours,
  // or 225 minutes, and the health is 43500000 / 50000000 = 87 %.
  auto info = system_battery().value();
  ASSERT_TRUE(info);
  EXPECT_EQ(encode(*info).dump(),
            R"({"percentage":87,"charging":false,"time_remaining_mins":225,"cycle_count":412,)"
            R"("health_percent":87})");

  w.supply("AC", {{"online", "1"}});
  // While charging, the time is that needed to fill up: (43500000 - 30000000) / 13500000 = 1 hour.
  // energy_now and energy_full are still those written above.
  w.supply("BAT0", {{"status", "Charging"}, {"power_now", "13500000"}});
  info = system_battery().value();
  EXPECT_TRUE(info->charging);
  EXPECT_EQ(info->time_remaining_mins, 60u);
  auto r = run_process({.argv = {"pmset", "-g", "batt"}});
  EXPECT_EQ(r->out,
            "Now drawing from 'AC Power'\n -InternalBattery-0 (id=0)\t87%; charging; 1:00 "
            "remaining present: true\n");
}

TEST(Standins, PmsetWithoutBattery) {
  StandinWorld w;
  w.supply("AC", {{"type", "Mains"}, {"online", "1"}});
  // A machine on mains without a battery has no battery reading, not one of 0 %.
  EXPECT_EQ(system_battery().value(), std::nullopt);
}

// A fake playerctl with a Spotify and a VLC player.
void add_playerctl(FakeBin& tools) {
  // The script matches all its arguments joined by single spaces. A command it has no case for,
  // such as "previous", prints nothing and exits 0, but is recorded all the same. The position is
  // in seconds while mpris:length is in microseconds, so 240500000 must come out as 240.5. The bar
  // in the title shows that such a character does not split the track's fields.
  tools.add_recording("playerctl",
                      "case \"$*\" in\n"
                      "  --list-all) printf 'spotify\\nvlc\\n';;\n"
                      "  '-p spotify metadata title') echo 'Blue | Moon';;\n"
                      "  '-p spotify metadata artist') echo 'The Band';;\n"
                      "  '-p spotify metadata album') echo 'Nights';;\n"
                      "  '-p spotify position') echo '61.250000';;\n"
                      "  '-p spotify metadata mpris:length') echo '240500000';;\n"
                      "  '-p spotify status') echo 'Playing';;\n"
                      "esac");
}

TEST(Standins, OsascriptDrivesMprisPlayers) {
  StandinWorld w;
  add_playerctl(w.tools);
  EXPECT_TRUE(is_process_running("Spotify"));
  // The fake lists no player named Music, only spotify and vlc, yet the check must still answer
  // yes.
  EXPECT_TRUE(is_process_running("Music"));
  auto np = media_now_playing().value();
  ASSERT_TRUE(np);
  EXPECT_EQ(encode(*np).dump(),
            R"({"track":"Blue | Moon","artist":"The Band","album":"Nights","position_secs":61.25,)"
            R"("duration_secs":240.5,"playing":true,"source":"Spotify"})");
  ASSERT_TRUE(media_control("prev"));
  // Only the last call is compared, since the checks and queries above have recorded theirs too.
  // The command's "prev" has to reach playerctl as "previous".
  EXPECT_EQ(w.tools.calls("playerctl").back(),
            (std::vector<std::string>{"-p", "spotify", "previous"}));

  // A script outside the supported set must fail with nothing on its output, so that no caller can
  // take the result for an answer.
  auto other = run_process({.argv = {"osascript", "-e", "tell application \"Finder\" to quit"}});
  EXPECT_FALSE(other->success());
  EXPECT_EQ(other->out, "");
}

TEST(Standins, OsascriptWithoutPlayerctlSaysSo) {
  StandinWorld w;
  ScopedEnv bare("PATH", w.without_debian_tools());
  auto r = run_process({.argv = {"osascript", "-e", process_check_script("Spotify")}});
  ASSERT_TRUE(r);
  // 127 is the code a shell gives for a command it cannot find.
  EXPECT_EQ(r->exit_code, 127);
  EXPECT_EQ(r->err, "osascript: needs playerctl (Debian package playerctl)\n");
  EXPECT_EQ(media_now_playing().value(), std::nullopt);
}

TEST(Standins, OsascriptOpensTerminalWindows) {
  StandinWorld w;
  w.tools.add_recording("x-terminal-emulator");
  w.tools.add_recording("cursor");
  // The apostrophe in the folder and the quotes and backslash in the command are there to test the
  // quoting: both texts have to survive being put into a script and taken out again.
  ASSERT_TRUE(launch_session("/work/it's", std::nullopt, "echo \"a\\b\"", std::nullopt));
  auto terms = w.wait_calls("x-terminal-emulator", 1);
  ASSERT_EQ(terms.size(), 1u);
  // Inside single quotes an apostrophe is written '\'' (close, escaped quote, reopen). The &&
  // keeps the command from running in the wrong folder if cd fails, and the final exec leaves a
  // shell in the window once the command has ended.
  EXPECT_EQ(terms[0], (std::vector<std::string>{
                          "-e", "sh", "-c",
                          "cd '/work/it'\\''s' && echo \"a\\b\"; exec \"${SHELL:-/bin/sh}\""}));
  // The editor gets the plain path as one argument, with no shell quoting left in it.
  EXPECT_EQ(w.wait_calls("cursor", 1), (Calls{{"/work/it's"}}));
}

TEST(Standins, OpenShowsLinksAndFoldersInEditors) {
  StandinWorld w;
  w.tools.add_recording("xdg-open");
  w.tools.add_recording("code");
  // The spaces around the address must be gone by the time xdg-open gets it.
  ASSERT_TRUE(open_external_url(" https://example.org/x "));
  EXPECT_EQ(w.wait_calls("xdg-open", 1), (Calls{{"https://example.org/x"}}));
  auto r = run_process({.argv = {"open", "-a", "Visual Studio Code", "/p"}});
  EXPECT_TRUE(r->success());
  EXPECT_EQ(w.tools.calls("code"), (Calls{{"/p"}}));
  // An unknown application is looked for under its name in lower case with hyphens for spaces, and
  // the message gives both forms.
  auto unknown = run_process({.argv = {"open", "-a", "No Such Editor", "/p"}});
  EXPECT_EQ(unknown->exit_code, 1);
  EXPECT_EQ(unknown->err,
            "open: no program for the application 'No Such Editor' (no-such-editor) on this "
            "system\n");
}

TEST(Standins, ScreencaptureWithScrot) {
  StandinWorld w;
  // The empty loop leaves the last argument, the output path, in f. The fake then writes a file
  // there, as the real program would.
  w.tools.add_recording("scrot", "for f; do :; done; printf png > \"$f\"");
  auto dir = w.tools.scratch() / "shots";
  auto shot = capture_screenshot("selection", dir.string());
  ASSERT_TRUE(shot) << shot.error().message;
  EXPECT_EQ(w.tools.calls("scrot"), (Calls{{"--overwrite", "--select", shot->path}}));
  auto full = capture_screenshot("", dir.string());
  ASSERT_TRUE(full);
  EXPECT_EQ(w.tools.calls("scrot").back(), (std::vector<std::string>{"--overwrite", full->path}));
}

TEST(Standins, PbpasteFromXclip) {
  StandinWorld w;
  w.tools.add_recording("xclip", "printf 'copied\\ntext\\n'");
  EXPECT_EQ(clipboard_read().value(), "copied\ntext\n");
  EXPECT_EQ(w.tools.calls("xclip"), (Calls{{"-selection", "clipboard", "-out"}}));
  // The fakes' folder stays on the bare PATH below, so the fake has to be deleted for xclip to be
  // missing.
  fs::remove(w.tools.dir() / "xclip");
  ScopedEnv bare("PATH", w.without_debian_tools());
  EXPECT_EQ(clipboard_read().value(), std::nullopt);
  auto r = run_process({.argv = {"pbpaste"}});
  EXPECT_EQ(r->err, "pbpaste: needs xclip or wl-paste (Debian packages xclip, wl-clipboard)\n");
}

TEST(Standins, NetworkPrograms) {
  StandinWorld w;
  // In its terse output nmcli puts a backslash before a colon inside a name, so the fake prints
  // "Cafe\: free" and the result must read "Cafe: free". Of the three typed connections only "Work
  // VPN" is both a vpn and active.
  w.tools.add(
      "nmcli",
      "case \"$*\" in\n"
      "  '-t -f NAME connection show') printf 'Wired connection 1\\nCafe\\\\: free\\nWork "
      "VPN\\n';;\n"
      "  '-t -f NAME,TYPE,ACTIVE connection show')\n"
      "    printf 'Wired connection 1:802-3-ethernet:yes\\nOld:vpn:no\\nWork VPN:vpn:yes\\n';;\n"
      "esac");
  // A tunnel is up here too, but the name that NetworkManager gives must win over wg0.
  w.tools.add("ip",
              "printf '%s\\n' '1: lo: <LOOPBACK,UP,LOWER_UP> mtu 65536 state UNKNOWN' "
              "'5: wg0: <POINTOPOINT,NOARP,UP,LOWER_UP> mtu 1420 state UNKNOWN'");
  auto status = system_vpn_status().value();
  EXPECT_EQ(encode(status).dump(), R"({"vpn_active":true,"vpn_interface":"Work VPN",)"
                                   R"("services":["Wired connection 1","Cafe: free","Work VPN"]})");

  // Without NetworkManager: interfaces from ip, a WireGuard tunnel that is up.
  w.tools.add("nmcli", "exit 8");
  // The plain listing supplies the services: lo is left out, while wlan0 is kept although it is
  // down. The tunnel appears only in the listing of links that are up.
  w.tools.add(
      "ip",
      "case \"$*\" in\n"
      "  '-o link show') printf '%s\\n' '1: lo: <LOOPBACK,UP,LOWER_UP> state UNKNOWN' "
      "'2: eth0: <BROADCAST,UP,LOWER_UP> state UP' '3: wlan0: <BROADCAST> state DOWN';;\n"
      "  '-o link show up') printf '%s\\n' '5: wg0: <POINTOPOINT,UP,LOWER_UP> state UNKNOWN';;\n"
      "esac");
  status = system_vpn_status().value();
  EXPECT_EQ(encode(status).dump(),
            R"({"vpn_active":true,"vpn_interface":"wg0","services":["eth0","wlan0"]})");
}

TEST(Standins, SaySpeaksTextThatLooksLikeOptions) {
  StandinWorld w;
  auto heard = w.tools.scratch() / "heard";
  // Stores what arrives on standard input, so the test can tell spoken text from arguments.
  w.tools.add_recording("espeak-ng", "cat > '" + heard.string() + "'");
  auto r = run_process({.argv = {"say", "--", "-rf hello"}});
  ASSERT_TRUE(r && r->success());
  EXPECT_EQ(testing::read_text(heard), "-rf hello\n");
  EXPECT_EQ(w.tools.calls("espeak-ng"), (Calls{{"--stdin"}}));
  // Without the "--" the words are still text: they are joined by a space and spoken, not read as
  // options.
  ASSERT_TRUE(run_process({.argv = {"say", "-v", "x"}})->success());
  EXPECT_EQ(testing::read_text(heard), "-v x\n");
}

TEST(Standins, SayFailsWhenNothingCouldBeHeard) {
  StandinWorld w;
  struct Case {
    const char* label;
    const char* espeak;
    bool success;
  };
  // espeak-ng exits 0 when it cannot open the audio output, and says so on its error stream.
  for (const Case& c :
       {Case{"spoken", "cat >/dev/null", true},
        Case{"no audio output",
             "cat >/dev/null; echo 'ALSA lib pcm.c: Unknown PCM default' >&2; "
             "echo 'error: No such file or directory' >&2",
             false},
        Case{"a warning only", "cat >/dev/null; echo 'ALSA lib: underrun' >&2", true},
        Case{"espeak-ng fails", "cat >/dev/null; exit 3", false}}) {
    w.tools.add("espeak-ng", c.espeak);
    auto r = run_process({.argv = {"say", "--", "hello"}});
    ASSERT_TRUE(r) << c.label;
    EXPECT_EQ(r->success(), c.success) << c.label;
  }

  // Told to write a file, it hands espeak-ng the path instead of the audio output.
  auto wav = w.tools.scratch() / "out.wav";
  // The error line that would mean failure on the audio output must not matter when the speech
  // goes to a file.
  w.tools.add_recording("espeak-ng", "cat >/dev/null; echo 'error: no audio' >&2");
  ScopedEnv to_file("VESK_SAY_WAV", wav.string());
  ASSERT_TRUE(run_process({.argv = {"say", "--", "hi"}})->success());
  EXPECT_EQ(w.tools.calls("espeak-ng").back(),
            (std::vector<std::string>{"-w", wav.string(), "--stdin"}));
}

TEST(Standins, WhisperCliHandsOverToARealOneOrUsesPocketsphinx) {
  StandinWorld w;
  auto model = w.tools.scratch() / "model";
  write_text(model / "en-us/mdef", "");
  write_text(model / "en-us.lm.bin", "");
  write_text(model / "en-us-phone.lm.bin", "");
  write_text(model / "cmudict-en-us.dict", "");
  auto audio = w.tools.scratch() / "speech.ogg";
  write_text(audio, "audio");
  // Keeps the last argument, which is the output path, and writes the converted audio there.
  w.tools.add_recording("sox", "for a; do last=$a; done; printf wav > \"$last\"");
  w.tools.add_recording("pocketsphinx_continuous", "echo 'hello world'");
  auto r = run_process({.argv = {"whisper-cli", "-m", model.string(), "-f", audio.string()}});
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->success()) << r->err;
  EXPECT_EQ(r->out, "hello world\n");
  auto sox = w.tools.calls("sox");
  ASSERT_EQ(sox.size(), 1u);
  EXPECT_EQ(std::vector<std::string>(sox[0].begin(), sox[0].begin() + 2),
            (std::vector<std::string>{"-D", audio.string()}));
  // Everything between the input and the output path: 16 kHz, mono, 16-bit signed samples.
  EXPECT_EQ(
      std::vector<std::string>(sox[0].begin() + 2, sox[0].end() - 1),
      (std::vector<std::string>{"-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer"}));
  auto sphinx = w.tools.calls("pocketsphinx_continuous");
  ASSERT_EQ(sphinx.size(), 1u);
  EXPECT_EQ(sphinx[0][0], "-infile");
  // The recogniser must read the very file that sox wrote, not the original audio.
  EXPECT_EQ(sphinx[0][1], sox[0].back());
  EXPECT_EQ(std::vector<std::string>(sphinx[0].begin() + 2, sphinx[0].begin() + 8),
            (std::vector<std::string>{"-hmm", (model / "en-us").string(), "-lm",
                                      (model / "en-us.lm.bin").string(), "-dict",
                                      (model / "cmudict-en-us.dict").string()}));
  // Its scratch folder is gone afterwards.
  EXPECT_FALSE(fs::exists(sox[0].back()));

  struct Case {
    const char* label;
    std::vector<std::string> args;
    int exit_code;
    const char* says;
  };
  const Case cases[] = {
      {"not a model folder",
       {"-m", w.tools.scratch().string(), "-f", audio.string()},
       2,
       "is not a pocketsphinx model folder"},
      {"missing audio", {"-m", model.string(), "-f", "/no/such.wav"}, 1, "no audio file at"},
      {"an option it does not know",
       {"-m", model.string(), "-l", "en"},
       2,
       "unsupported argument: -l"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{"whisper-cli"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto failed = run_process({.argv = argv});
    ASSERT_TRUE(failed) << c.label;
    EXPECT_EQ(failed->exit_code, c.exit_code) << c.label;
    EXPECT_NE(failed->err.find(c.says), std::string::npos) << c.label << ": " << failed->err;
  }

  // Without pocketsphinx it says which packages it needs.
  fs::remove(w.tools.dir() / "sox");
  fs::remove(w.tools.dir() / "pocketsphinx_continuous");
  ScopedEnv bare("PATH", w.without_debian_tools());
  auto missing = run_process({.argv = {"whisper-cli", "-m", model.string(), "-f", audio.string()}});
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->exit_code, 127);
  EXPECT_NE(missing->err.find("pocketsphinx-en-us and sox"), std::string::npos) << missing->err;
}

TEST(Standins, WhisperCliRunsARealOneFromTheSearchPathUnchanged) {
  StandinWorld w;
  w.tools.add_recording("whisper-cli", "echo real");
  auto r = run_process({.argv = {"whisper-cli", "-m", "m.bin", "-f", "a.wav", "--extra"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out, "real\n");
  EXPECT_EQ(w.tools.calls("whisper-cli"), (Calls{{"-m", "m.bin", "-f", "a.wav", "--extra"}}));
}

}  // namespace
}  // namespace vesk
