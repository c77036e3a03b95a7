/*
 * Checks the AppleScript texts, the parsing of player answers, and the media and screenshot
 * commands, with fake osascript and screencapture programs on PATH. The osascript fake chooses its
 * answer from the script it receives, and its recorded calls show which player was asked and in
 * what order. The screenshot tests use real files in scratch folders to check names, permissions,
 * failure order and listing.
 */
#include "tools/media_control/media_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "lib/records.h"
#include "support/fake_bin.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using testing::FakeBin;
using testing::FakePath;

// A fake osascript: `spotify` and `music` are what the process checks answer, the answers
// are what each player's now-playing script prints.
void add_osascript(FakeBin& bin, const std::string& spotify, const std::string& music,
                   const std::string& spotify_answer = "", const std::string& music_answer = "") {
  // The shell tries the patterns from the top, with the script as $2 after -e. Process checks
  // match on their `contains` text, and now-playing scripts on a first line that ends right after
  // the player's name. One-line control scripts such as `tell application "Spotify" to next track`
  // match none of these and reach the last arm, which fails. The inserted answers sit inside
  // single quotes, so they must not contain one.
  bin.add_recording("osascript",
                    "case \"$2\" in\n"
                    "  *'contains \"Spotify\"'*) echo '" +
                        spotify +
                        "';;\n"
                        "  *'contains \"Music\"'*) echo '" +
                        music +
                        "';;\n"
                        "  'tell application \"Spotify\"\n'*) printf '%s\\n' '" +
                        spotify_answer +
                        "';;\n"
                        "  'tell application \"Music\"\n'*) printf '%s\\n' '" +
                        music_answer +
                        "';;\n"
                        "  *) echo 'execution error' >&2; exit 1;;\n"
                        "esac");
}

// Returns the script of each osascript call in call order, checking on the way that a call is
// exactly -e and one script.
std::vector<std::string> scripts(const FakeBin& bin) {
  std::vector<std::string> out;
  for (auto& call : bin.calls("osascript")) {
    EXPECT_EQ(call.size(), 2u);
    EXPECT_EQ(call[0], "-e");
    out.push_back(call.size() > 1 ? call[1] : "");
  }
  return out;
}

TEST(MediaScripts, TextsByteForByte) {
  EXPECT_EQ(process_check_script("Spotify"),
            "tell application \"System Events\" to (name of processes) contains \"Spotify\"");
  const std::string spotify =
      "tell application \"Spotify\"\n"
      "            set trackName to name of current track\n"
      "            set trackArtist to artist of current track\n"
      "            set trackAlbum to album of current track\n"
      "            set trackPos to player position\n"
      "            set trackDur to (duration of current track) / 1000\n"
      "            set pState to player state as string\n"
      "            return trackName & \"|||\" & trackArtist & \"|||\" & trackAlbum & \"|||\" & "
      "(trackPos as string) & \"|||\" & (trackDur as string) & \"|||\" & pState\n"
      "        end tell";
  EXPECT_EQ(now_playing_script("Spotify"), spotify);
  // The Music script is derived from the Spotify one, so the two may differ in just two places:
  // the player's name and the duration. Spotify reports milliseconds and needs the division by
  // 1000, Music reports seconds. The 34 is the length of the replaced expression.
  std::string music = spotify;
  music.replace(music.find("Spotify"), 7, "Music");
  music.replace(music.find("(duration of current track) / 1000"), 34, "duration of current track");
  EXPECT_EQ(now_playing_script("Music"), music);

  const std::pair<const char*, const char*> controls[] = {
      {"play", "tell application \"Music\" to play"},
      {"pause", "tell application \"Music\" to pause"},
      {"playpause", "tell application \"Music\" to playpause"},
      {"next", "tell application \"Music\" to next track"},
      {"prev", "tell application \"Music\" to previous track"}};
  for (auto [action, script] : controls) EXPECT_EQ(control_script(action, "Music"), script);
  // Action names are case-sensitive and have no synonyms: "prev" is known, "previous" is not.
  for (const char* action : {"Play", "stop", "", "previous"})
    EXPECT_EQ(control_script(action, "Music"), std::nullopt) << action;
}

TEST(MediaParse, NowPlayingAnswers) {
  struct Case {
    const char* name;
    const char* answer;
    std::optional<NowPlaying> want;
  };
  // At least six fields are needed, and only the exact word "playing" sets the flag. A number must
  // fill its whole field or it becomes 0, so "12.5s" and "12,5" give 0 while "-1.5e2" gives -150
  // and "+.5" gives 0.5. The words inf and nan also give 0, which keeps the JSON numeric.
  const Case cases[] = {
      {"paused", "A|||B|||C|||12.5|||300|||paused\n",
       NowPlaying{"A", "B", "C", 12.5, 300, false, "Music"}},
      {"playing", "A|||B|||C|||1|||2|||playing", NowPlaying{"A", "B", "C", 1, 2, true, "Music"}},
      {"capital Playing", "A|||B|||C|||1|||2|||Playing",
       NowPlaying{"A", "B", "C", 1, 2, false, "Music"}},
      {"five fields", "A|||B|||C|||1|||2", std::nullopt},
      {"empty", "", std::nullopt},
      {"n/a position", "A|||B|||C|||n/a|||2|||x", NowPlaying{"A", "B", "C", 0, 2, false, "Music"}},
      {"decimal comma", "A|||B|||C|||12,5|||2|||x",
       NowPlaying{"A", "B", "C", 0, 2, false, "Music"}},
      {"unit after number", "A|||B|||C|||12.5s|||2|||x",
       NowPlaying{"A", "B", "C", 0, 2, false, "Music"}},
      {"exponent and sign", "A|||B|||C|||-1.5e2|||+.5|||x",
       NowPlaying{"A", "B", "C", -150, 0.5, false, "Music"}},
      {"not a number words", "A|||B|||C|||inf|||nan|||x",
       NowPlaying{"A", "B", "C", 0, 0, false, "Music"}},
      {"fields kept untrimmed, extra ignored", " A ||| B |||| C|||1|||2|||playing|||more",
       NowPlaying{"A ", " B ", "| C", 1, 2, true, "Music"}},
      {"separator in the title shifts fields", "Hit|||Remix|||Band|||Album|||10|||200|||playing",
       NowPlaying{"Hit", "Remix", "Band", 0, 10, false, "Music"}},
      {"empty fields count", "|||||||||||||||", NowPlaying{"", "", "", 0, 0, false, "Music"}},
  };
  for (const auto& c : cases) {
    // The answer is trimmed as a whole but its fields are not: " A ||| B " gives "A " and " B ".
    // Separators are taken from the left, so the fourth bar in a row begins the next field, as in
    // "| C". A separator inside a title shifts the rest: "Hit|||Remix" makes "Album" the position,
    // read as 0, 10 the duration, and "200" the state, so the flag is false.
    auto got = parse_now_playing(c.answer, "Music");
    // Both sides become JSON text, with "null" for no value, so a mismatch prints all encoded
    // fields.
    EXPECT_EQ(got ? encode(*got).dump() : "null", c.want ? encode(*c.want).dump() : "null")
        << c.name;
  }
}

TEST(MediaControl, UnknownActionAfterOneQuery) {
  FakeBin bin;
  add_osascript(bin, "true", "true");
  FakePath path(bin);
  for (const char* action : {"Play", "stop"}) {
    auto r = media_control(action);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Unknown action");
  }
  auto sent = scripts(bin);
  // One process check per call and nothing after it: the player is chosen first, then the action
  // is looked up, and an unknown one ends the command before a control script is sent.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], process_check_script("Spotify"));
  EXPECT_EQ(sent[1], process_check_script("Spotify"));
}

TEST(MediaControl, GoesToSpotifyWhenRunningElseMusicAndIgnoresPlayerErrors) {
  {
    FakeBin bin;
    add_osascript(bin, "true", "false");
    FakePath path(bin);
    ASSERT_TRUE(media_control("next"));
    // The fake fails on control scripts, yet media_control above succeeded: the player's own error
    // is not passed on.
    EXPECT_EQ(scripts(bin).back(), "tell application \"Spotify\" to next track");
  }
  FakeBin bin;
  // Music answers every control script with an error: still a success.
  add_osascript(bin, "  false\n", "false");
  FakePath path(bin);
  for (const char* action : {"play", "pause", "playpause", "next", "prev"})
    EXPECT_TRUE(media_control(action)) << action;
  auto sent = scripts(bin);
  // Five actions send ten scripts, a Spotify check and a control script for each. Music is used
  // without a check of its own, so its "false" answer plays no part.
  ASSERT_EQ(sent.size(), 10u);
  EXPECT_EQ(sent[9], "tell application \"Music\" to previous track");
}

TEST(MediaControl, MissingOsascriptIsTheStartError) {
  FakeBin bin;
  FakePath path(bin, "");
  auto r = media_control("play");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "No such file or directory (os error 2)");
  // The two commands differ here: control reports that osascript could not start, while
  // now-playing treats it as nothing playing.
  EXPECT_EQ(media_now_playing().value(), std::nullopt);
}

TEST(MediaNowPlaying, FallsBackToMusicThenNull) {
  {
    FakeBin bin;
    // Spotify counts as running, but its answer has four fields where six are needed, so the
    // search moves on to Music.
    add_osascript(bin, "true", "true", "only|||four|||fields|||1",
                  "Song|||Artist|||Album|||61.5|||240|||playing");
    FakePath path(bin);
    auto np = media_now_playing().value();
    ASSERT_TRUE(np);
    EXPECT_EQ(encode(*np).dump(),
              R"({"track":"Song","artist":"Artist","album":"Album","position_secs":61.5,)"
              R"("duration_secs":240.0,"playing":true,"source":"Music"})");
    // A process check and a now-playing script for each of the two players.
    EXPECT_EQ(scripts(bin).size(), 4u);
  }
  {
    FakeBin bin;
    add_osascript(bin, "true", "true", "S|||A|||B|||1|||2|||paused");
    FakePath path(bin);
    auto np = media_now_playing().value();
    ASSERT_TRUE(np);
    EXPECT_EQ(np->source, "Spotify");
    // A complete answer ends the search even when the track is paused, so Music is not asked.
    EXPECT_EQ(scripts(bin).size(), 2u);
  }
  FakeBin bin;
  add_osascript(bin, "false", "false");
  FakePath path(bin);
  EXPECT_EQ(media_now_playing().value(), std::nullopt);
}

// A fake screencapture that writes the file unless told to act cancelled.
void add_screencapture(FakeBin& bin, bool writes) {
  // The flag is $1 and the output path $2. With `writes` false no file appears and the exit status
  // is 1, as when the user cancels.
  bin.add_recording("screencapture", writes ? "printf png > \"$2\"" : "exit 1");
}

TEST(Screenshot, FlagsByMode) {
  // Modes match exactly; whatever is not "window" or "selection", such as "Window" or an empty
  // string, gets -x.
  const std::pair<const char*, const char*> cases[] = {
      {"window", "-W"}, {"selection", "-i"}, {"Window", "-x"}, {"full", "-x"}, {"", "-x"}};
  for (auto [mode, flag] : cases) EXPECT_EQ(screenshot_flag(mode), flag) << mode;

  FakeBin bin;
  add_screencapture(bin, true);
  FakePath path(bin);
  auto dir = bin.scratch() / "shots";
  auto shot = capture_screenshot("window", dir.string());
  ASSERT_TRUE(shot) << shot.error().message;
  auto calls = bin.calls("screencapture");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{"-W", shot->path}));
  // The returned timestamp is the same number that stands in the file name.
  EXPECT_EQ(shot->path,
            (dir / ("screenshot_" + std::to_string(shot->timestamp) + ".png")).string());
  auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
  // The clock is read again after the capture, and a taken name can push the stamp forward, so
  // both sides get some slack.
  EXPECT_LE(shot->timestamp, now + 2);
  EXPECT_GE(shot->timestamp, now - 5);
}

TEST(Screenshot, CreatesTheFolderAndKeepsItWhenCancelled) {
  FakeBin bin;
  add_screencapture(bin, false);
  FakePath path(bin);
  // None of the three levels exists yet. They are created before the capture runs, which is why
  // they remain after it fails.
  auto dir = bin.scratch() / "a" / "b" / "c";
  auto r = capture_screenshot("selection", dir.string());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Screenshot cancelled or failed");
  EXPECT_TRUE(fs::is_directory(dir));
}

TEST(Screenshot, FoldersArePrivateWhateverTheUmaskAndTheNameSearchEnds) {
  FakeBin bin;
  add_screencapture(bin, true);
  FakePath path(bin);
  auto dir = bin.scratch() / "a" / "b";
  // With a umask of 0 no permission bits are masked, so owner-only folders must come from the mode
  // the code sets itself. The umask belongs to the whole process, so it is put back before an
  // assertion can leave the test.
  mode_t old = ::umask(0);
  auto shot = capture_screenshot("", dir.string());
  ::umask(old);
  ASSERT_TRUE(shot) << shot.error().message;
  // The parent is checked as well, because the same call had to create it.
  for (const auto& folder : {dir.parent_path(), dir})
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;

  // Every name the search may try is taken: it gives up instead of counting for ever.
  auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
  auto full = bin.scratch() / "full";
  fs::create_directory(full);
  // The names run from 10 seconds before `now` to 1099 after it, 1110 files in all. The search
  // therefore starts on a taken name and reaches its limit before it finds a free one.
  for (std::uint64_t t = now - 10; t < now + 1100; ++t)
    testing::write_text(full / ("screenshot_" + std::to_string(t) + ".png"), "");
  auto none = capture_screenshot("", full.string());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "No free screenshot name in " + full.string());
}

TEST(Screenshot, TwoCapturesInOneSecondKeepBothFiles) {
  FakeBin bin;
  add_screencapture(bin, true);
  FakePath path(bin);
  auto dir = bin.scratch() / "shots";
  auto first = capture_screenshot("", dir.string());
  // This call usually falls in the same second as the first. Its name is then taken, and it gets a
  // later stamp instead of overwriting the file.
  auto second = capture_screenshot("", dir.string());
  ASSERT_TRUE(first);
  ASSERT_TRUE(second);
  EXPECT_NE(first->path, second->path);
  EXPECT_TRUE(fs::exists(first->path));
  EXPECT_TRUE(fs::exists(second->path));
  auto listed = list_screenshots(dir.string());
  ASSERT_EQ(listed.size(), 2u);
  // The listing puts the newest first, so the second capture leads.
  EXPECT_EQ(listed[0].timestamp, second->timestamp);
}

TEST(Screenshot, FailuresInStepOrder) {
  FakeBin bin;
  FakePath path(bin, "");
  auto file = bin.scratch() / "file";
  testing::write_text(file, "x");
  // A folder cannot be created below a regular file. There is no screencapture to start in this
  // test, so getting this error shows that the folder step comes before the program.
  auto blocked = capture_screenshot("", (file / "sub").string());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind, ErrorKind::Io);
  // The byte 0xFF makes the path invalid UTF-8, which is also reported before the missing program.
  auto bad = capture_screenshot("", (bin.scratch() / "caf\xff").string());
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message, "Invalid path");
  // With a usable folder the command gets as far as starting the program, and that is what fails.
  auto missing = capture_screenshot("", (bin.scratch() / "shots").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "No such file or directory (os error 2)");
}

TEST(ListScreenshots, NamesTable) {
  // The part between the prefix and ".png" must be decimal digits, with one optional plus sign and
  // any leading zeros. 18446744073709551615 is the largest 64-bit value and is accepted; a larger
  // number is refused rather than wrapped. Prefix and extension are case-sensitive.
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"screenshot_42.png", 42},
      {"screenshot_+42.png", 42},
      {"screenshot_0042.png", 42},
      {"screenshot_007.png", 7},
      {"screenshot_18446744073709551615.png", 18446744073709551615ull},
      {"screenshot_.png", std::nullopt},
      {"screenshot_-1.png", std::nullopt},
      {"screenshot_1a.png", std::nullopt},
      {"Screenshot_1.png", std::nullopt},
      {"screenshot_1.PNG", std::nullopt},
      {"screenshot_100000000000000000000.png", std::nullopt},
      {"screenshot_ 1.png", std::nullopt},
      {"screenshot_+.png", std::nullopt},
      {"screenshot_.png.png", std::nullopt}};
  for (auto [name, want] : cases) EXPECT_EQ(screenshot_time(name), want) << name;
}

TEST(ListScreenshots, NewestTwelveInStableOrder) {
  testing::TempHome home;
  auto dir = home.path() / "shots";
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(list_screenshots(dir.string()).empty());
  for (int t = 1; t <= 13; ++t)
    testing::write_text(dir / ("screenshot_" + std::to_string(t * 10) + ".png"), "");
  testing::write_text(dir / "screenshot_0130.png", "");  // the same time as screenshot_130.png
  testing::write_text(dir / "notes.txt", "");
  fs::create_directories(dir / "screenshot_5.png");  // folders count too
  auto list = list_screenshots(dir.string());
  // Fifteen names qualify: 10 to 130 in tens, the second 130, and the folder with 5. The newest
  // twelve are 130 twice and then 120 down to 30, so 20, 10 and 5 drop out, and notes.txt does not
  // count.
  ASSERT_EQ(list.size(), 12u);
  EXPECT_EQ(list[0].timestamp, 130u);
  EXPECT_EQ(list[1].timestamp, 130u);
  EXPECT_EQ(list[2].timestamp, 120u);
  EXPECT_EQ(list[11].timestamp, 30u);
  // Equal times keep the folder listing's order.
  std::vector<std::string> listing;
  // Directory order is unspecified, so the test reads it instead of assuming which of the two
  // names comes first.
  for (auto& e : fs::directory_iterator(dir)) {
    auto n = e.path().filename().string();
    if (n == "screenshot_130.png" || n == "screenshot_0130.png")
      listing.push_back((dir / n).string());
  }
  EXPECT_EQ(list[0].path, listing[0]);
  EXPECT_EQ(list[1].path, listing[1]);
  EXPECT_EQ(encode(list[2]).dump(),
            R"({"path":")" + (dir / "screenshot_120.png").string() + R"(","timestamp":120})");
}

}  // namespace
}  // namespace vesk
