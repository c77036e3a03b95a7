/*
 * Controls and queries a music player by building AppleScript texts, running them through
 * `osascript` and parsing what they print; it also takes screenshots with `screencapture` and
 * lists them. Player calls first ask whether Spotify is running and otherwise turn to Music. The
 * now-playing script and its parser share one "|||" layout, so they must change together. Nothing
 * is remembered between calls: the listing finds screenshots again by the seconds that the capture
 * wrote into their file names.
 */
#include "tools/media_control/media_control.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>

#include "base/path_text.h"
#include "base/text.h"
#include "platform/private_files.h"
#include "platform/process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSpotify = "Spotify";
constexpr std::string_view kMusic = "Music";

// An AppleScript answers in a moment or waits on an application that does not answer.
constexpr std::chrono::milliseconds kScriptTime{10000};
// A window or selection capture waits for the user's click; a full screen one does not.
constexpr std::chrono::milliseconds kInteractiveCaptureTime{120000};
constexpr std::chrono::milliseconds kCaptureTime{15000};

ProcessOptions script_run(const std::string& script) {
  return {.argv = {"osascript", "-e", script}, .timeout = kScriptTime};
}

// The script's standard output; none when osascript cannot be started, an error when it
// did not finish in time.
Result<std::optional<std::string>> run_script(const std::string& script) {
  auto r = TRY(run_process_if_present(script_run(script)));
  // The exit status is not looked at. A script that fails and prints nothing reads as "not
  // running" in is_process_running and as too few fields in parse_now_playing.
  if (!r) return std::nullopt;
  return utf8_lossy(r->out);
}

// A whole decimal number: optional sign, digits with an optional point, an optional
// exponent; nothing else (no blanks, no "inf" or "nan"). 0 otherwise.
double read_decimal(std::string_view text) {
  std::size_t i = 0;
  // Moves i past a run of digits and gives its length, so a missing part can be told from a
  // present one.
  auto digits = [&] {
    std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // from_chars takes no leading "+", so the sign is left out of the number parsed and put back at
  // the end.
  std::size_t body = i;
  std::size_t whole = digits();
  std::size_t fraction = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    fraction = digits();
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
  if (whole + fraction == 0) return 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return 0;
  }
  // Anything left over spoils the whole text: "12,5" stops at the comma with i at 2 of 4 and gives
  // 0, not 12.
  if (i != text.size()) return 0;
  double value = 0;
  std::string_view number = text.substr(body);
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A well-formed number can still fail here by its range, as "1e999" does.
  if (ec != std::errc() || ptr != number.data() + number.size()) return 0;
  return negative ? -value : value;
}

Result<std::optional<NowPlaying>> ask_player(std::string_view player) {
  auto answer = TRY(run_script(now_playing_script(player)));
  if (!answer) return std::nullopt;
  return parse_now_playing(*answer, player);
}

}  // namespace

std::string process_check_script(std::string_view name) {
  return "tell application \"System Events\" to (name of processes) contains \"" +
         std::string(name) + "\"";
}

std::string now_playing_script(std::string_view player) {
  const std::string in = std::string(12, ' ');
  // Spotify gives the duration in milliseconds and Music in seconds; 215000 from Spotify becomes
  // 215, the unit of duration_secs.
  std::string duration = player == kSpotify ? "set trackDur to (duration of current track) / 1000"
                                            : "set trackDur to duration of current track";
  return "tell application \"" + std::string(player) + "\"\n" + in +
         "set trackName to name of current track\n" + in +
         "set trackArtist to artist of current track\n" + in +
         "set trackAlbum to album of current track\n" + in + "set trackPos to player position\n" +
         in + duration + "\n" + in + "set pState to player state as string\n" + in +
         "return trackName & \"|||\" & trackArtist & \"|||\" & trackAlbum & \"|||\" & (trackPos "
         "as string) & \"|||\" & (trackDur as string) & \"|||\" & pState\n" +
         std::string(8, ' ') + "end tell";
}

// The action is only compared, never copied into the script, so the verb is always one of the five
// fixed ones.
std::optional<std::string> control_script(std::string_view action, std::string_view player) {
  std::string_view verb;
  if (action == "play")
    verb = "play";
  else if (action == "pause")
    verb = "pause";
  else if (action == "playpause")
    verb = "playpause";
  else if (action == "next")
    verb = "next track";
  else if (action == "prev")
    verb = "previous track";
  else
    return std::nullopt;
  return "tell application \"" + std::string(player) + "\" to " + std::string(verb);
}

Result<bool> is_process_running(std::string_view name) {
  auto answer = TRY(run_script(process_check_script(name)));
  // No osascript, or an answer other than "true", counts as not running; a timeout is passed on as
  // an error.
  return answer && trim(*answer) == "true";
}

std::optional<NowPlaying> parse_now_playing(std::string_view answer, std::string_view player) {
  // Trimming takes off the line end that osascript prints, without which the last field would
  // never equal "playing".
  std::string_view text = trim(answer);
  std::vector<std::string_view> f;
  std::size_t from = 0;
  for (;;) {
    std::size_t sep = text.find("|||", from);
    if (sep == std::string_view::npos) {
      f.push_back(text.substr(from));
      break;
    }
    // Empty pieces are kept, so a track without an album still has its position in the fourth
    // field.
    f.push_back(text.substr(from, sep - from));
    from = sep + 3;
  }
  if (f.size() < 6) return std::nullopt;
  return NowPlaying{std::string(f[0]),  std::string(f[1]), std::string(f[2]),  read_decimal(f[3]),
                    read_decimal(f[4]), f[5] == "playing", std::string(player)};
}

Result<void> media_control(const std::string& action) {
  // Music is not checked: with neither player running the command still goes to Music.
  std::string_view player = TRY(is_process_running(kSpotify)) ? kSpotify : kMusic;
  auto script = control_script(action, player);
  if (!script) return fail("Unknown action");
  TRY(run_process_in_time(script_run(*script)));
  return {};
}

// Each player is asked only once it is known to run, because an AppleScript "tell" would start a
// closed application.
Result<std::optional<NowPlaying>> media_now_playing() {
  if (TRY(is_process_running(kSpotify))) {
    // Without a usable answer from Spotify the search goes on to Music; an error ends it.
    if (auto np = TRY(ask_player(kSpotify))) return np;
  }
  if (TRY(is_process_running(kMusic))) return ask_player(kMusic);
  return std::nullopt;
}

std::string_view screenshot_flag(std::string_view mode) {
  if (mode == "window") return "-W";
  if (mode == "selection") return "-i";
  return "-x";
}

std::optional<std::uint64_t> screenshot_time(std::string_view name) {
  constexpr std::string_view prefix = "screenshot_";
  constexpr std::string_view suffix = ".png";
  // The length test keeps the subtraction below from wrapping. The fixed parts take 11 and 4
  // characters, so "screenshot_1700000000.png", 25 long, leaves 10 digits.
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return std::nullopt;
  std::string_view number = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (number.empty()) return std::nullopt;
  for (char c : number)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint64_t value = 0;
  auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // Digits too many for 64 bits are refused rather than wrapped.
  if (ec != std::errc() || ptr != number.data() + number.size()) return std::nullopt;
  return value;
}

namespace {

// This also limits how far a name can run ahead of the clock: 999 seconds.
constexpr int kScreenshotNameTries = 1000;

}  // namespace

Result<ScreenshotResult> capture_screenshot(const std::string& mode, const std::string& data_dir) {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A negative count would turn into a huge number in the unsigned cast below.
  if (since_epoch.count() < 0) return fail("System clock is before the Unix epoch");
  auto seconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
  if (auto fault = path_text_fault(data_dir)) return fail(*fault);
  fs::path dir(data_dir);
  // Screenshots show whatever was on the screen: the folders made for them are private.
  if (!data_dir.empty()) TRY(make_private_dirs(dir));
  // Names carry whole seconds: a second capture within the same second (or a file left from
  // an earlier one) would be overwritten, and its presence would pass for a capture that was
  // in fact cancelled. The next free second keeps both and the check honest; the search is
  // bounded so that a folder that answers "taken" for every name cannot hold the worker.
  fs::path path;
  bool free = false;
  for (int tries = 0; tries < kScreenshotNameTries && !free; ++tries, ++seconds) {
    path = dir / ("screenshot_" + std::to_string(seconds) + ".png");
    std::error_code ec;
    // The link itself is examined, not its target, so a dangling symbolic link also counts as
    // taken.
    free = !fs::exists(fs::symlink_status(path, ec));
  }
  if (!free) return fail("No free screenshot name in " + utf8_lossy(dir.native()));
  // The loop steps once more after finding a free name. With 100 taken and 101 free it ends at
  // 102; stepping back makes the returned timestamp match the file.
  --seconds;
  // With valid UTF-8 assured, the path text returned below names the very file that was written.
  if (!is_valid_utf8(path.native())) return fail("Invalid path");
  std::string_view flag = screenshot_flag(mode);
  TRY(run_process_in_time({.argv = {"screencapture", std::string(flag), path.native()},
                           .timeout = flag == "-x" ? kCaptureTime : kInteractiveCaptureTime}));
  std::error_code ec;
  if (!fs::exists(path, ec)) return fail("Screenshot cancelled or failed");
  return ScreenshotResult{utf8_lossy(path.native()), seconds};
}

std::vector<ScreenshotResult> list_screenshots(const std::string& data_dir) {
  std::vector<ScreenshotResult> found;
  std::error_code ec;
  fs::directory_iterator it(data_dir, ec);
  // A folder that is missing or cannot be read gives an empty list, not an error.
  if (ec) return found;
  // A failure part way through ends the walk and keeps the entries found so far.
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    std::string name = utf8_lossy(it->path().filename().native());
    auto time = screenshot_time(name);
    if (!time) continue;
    found.push_back({utf8_lossy((fs::path(data_dir) / it->path().filename()).native()), *time});
  }
  // Newest first, and before the cut, so that of 15 screenshots the three oldest are dropped.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.timestamp > b.timestamp; });
  if (found.size() > kMaxListedScreenshots) found.resize(kMaxListedScreenshots);
  return found;
}

}  // namespace vesk
