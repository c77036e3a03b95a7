// An outside program that never answers (a Docker daemon that hangs, a player or capture
// that never returns, a system tool stuck) holds its own run, not the command thread: each
// command ends at its program's bound with an error that names the program.

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

#include "support/fake_bin.h"
#include "tools/clipboard_monitor/clipboard_monitor.h"
#include "tools/docker_control/docker_control.h"
#include "tools/media_control/media_control.h"
#include "tools/system_monitor/system_monitor.h"
#include "tools/vpn_check/vpn_check.h"

namespace vesk {
namespace {

using testing::FakeBin;
using testing::FakePath;

// The error a command answered with, or a line saying it succeeded.
template <typename T>
std::string error_of(const Result<T>& r) {
  return r ? "(no error: the command succeeded)" : r.error().message;
}

TEST(HungPrograms, EachCommandEndsAtItsProgramsLimitWithAnErrorNamingIt) {
  FakeBin bin;
  for (const char* program : {"docker", "osascript", "screencapture", "scutil", "pmset", "pbpaste"})
    bin.add(program, "exec sleep 3600");
  // The VPN check lists the services first; it is the status tool after it that hangs.
  bin.add("networksetup", "printf 'header\\nWi-Fi\\n'");
  FakePath path(bin);
  auto shots = (bin.scratch() / "shots").string();

  struct Case {
    const char* command;
    std::function<std::string()> call;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"docker_list_containers", [] { return error_of(docker_list_containers()); },
       "docker did not finish within 15 s and was stopped"},
      {"docker_logs", [] { return error_of(docker_logs("web")); },
       "docker did not finish within 15 s and was stopped"},
      {"docker_control", [] { return error_of(docker_control("web", "stop")); },
       "docker did not finish within 30 s and was stopped"},
      {"media_now_playing", [] { return error_of(media_now_playing()); },
       "osascript did not finish within 10 s and was stopped"},
      {"media_control", [] { return error_of(media_control("play")); },
       "osascript did not finish within 10 s and was stopped"},
      {"capture_screenshot", [&] { return error_of(capture_screenshot("", shots)); },
       "screencapture did not finish within 15 s and was stopped"},
      {"system_vpn_status", [] { return error_of(system_vpn_status()); },
       "scutil did not finish within 10 s and was stopped"},
      {"system_battery", [] { return error_of(system_battery()); },
       "pmset did not finish within 10 s and was stopped"},
      {"clipboard_read", [] { return error_of(clipboard_read()); },
       "pbpaste did not finish within 5 s and was stopped"},
  };
  // All at once, as the hub's cards poll them: the test takes the longest bound, not the sum.
  std::vector<std::future<std::string>> answers;
  for (const auto& c : cases) answers.push_back(std::async(std::launch::async, c.call));
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(answers[i].get(), cases[i].error) << cases[i].command;
}

}  // namespace
}  // namespace vesk
