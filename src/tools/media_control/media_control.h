#pragma once
// The music player (Spotify, else Music) through AppleScript, and screenshots into a folder.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/error.h"
#include "lib/records.h"

namespace vesk {

struct NowPlaying {
  std::string track;
  std::string artist;
  std::string album;
  double position_secs = 0;
  double duration_secs = 0;
  bool playing = false;
  std::string source;
};
inline constexpr auto fields_of(const NowPlaying*) {
  return std::tuple{field("track", &NowPlaying::track),
                    field("artist", &NowPlaying::artist),
                    field("album", &NowPlaying::album),
                    field("position_secs", &NowPlaying::position_secs),
                    field("duration_secs", &NowPlaying::duration_secs),
                    field("playing", &NowPlaying::playing),
                    field("source", &NowPlaying::source)};
}

struct ScreenshotResult {
  std::string path;
  std::uint64_t timestamp = 0;
};
inline constexpr auto fields_of(const ScreenshotResult*) {
  return std::tuple{field("path", &ScreenshotResult::path),
                    field("timestamp", &ScreenshotResult::timestamp)};
}

inline constexpr std::size_t kMaxListedScreenshots = 12;

Result<void> media_control(const std::string& action);
Result<std::optional<NowPlaying>> media_now_playing();
Result<ScreenshotResult> capture_screenshot(const std::string& mode, const std::string& data_dir);
std::vector<ScreenshotResult> list_screenshots(const std::string& data_dir);

// Whether System Events lists a process of that name.
Result<bool> is_process_running(std::string_view name);
// The "|||" answer of the now-playing script; none for fewer than six fields.
std::optional<NowPlaying> parse_now_playing(std::string_view answer, std::string_view player);

// The AppleScript texts sent to `osascript -e`.
std::string process_check_script(std::string_view name);
std::string now_playing_script(std::string_view player);
// None for an action outside the table.
std::optional<std::string> control_script(std::string_view action, std::string_view player);

// "-W" for "window", "-i" for "selection", "-x" for anything else.
std::string_view screenshot_flag(std::string_view mode);
// The time a screenshot's file name holds, when it is one of ours.
std::optional<std::uint64_t> screenshot_time(std::string_view file_name);

}  // namespace vesk
