// The command decoder: the router on arbitrary command names and argument JSON, with the
// app locked or unlocked. Input: one byte whose low bit unlocks the app, the command name,
// a newline, then the arguments as JSON text.

#include <stdlib.h>

#include <cstdint>
#include <set>

#include "base/strict_json.h"
#include "commands/router.h"
#include "fuzz_input.h"
#include "lib/startup.h"
#include "support/fake_credentials.h"

using namespace vesk;

namespace {

// Commands that start outside programs, reach the network or touch other processes
// (kill a process id, open a browser, start a terminal): the fuzzer must not run them.
// Their argument decoding is the same generic code as every other command's.
const std::set<std::string_view, std::less<>> kReachesOutside = {"agent_health",
                                                                 "ollama_models",
                                                                 "run_ollama_chat",
                                                                 "run_openclaw",
                                                                 "run_devin_agent",
                                                                 "run_orchestrated_agent",
                                                                 "run_orchestrated_agent_stream",
                                                                 "nano_banana_call",
                                                                 "stt_status",
                                                                 "stt_transcribe",
                                                                 "tts_speak",
                                                                 "system_cpu_stats",
                                                                 "system_memory_disk",
                                                                 "system_processes",
                                                                 "system_network_stats",
                                                                 "system_battery",
                                                                 "system_kill_process",
                                                                 "system_vpn_status",
                                                                 "docker_list_containers",
                                                                 "docker_control",
                                                                 "docker_logs",
                                                                 "media_now_playing",
                                                                 "media_control",
                                                                 "capture_screenshot",
                                                                 "clipboard_read",
                                                                 "fetch_rss",
                                                                 "launch_session",
                                                                 "open_external_url"};

AppState& state() {
  static std::unique_ptr<AppState> s = [] {
    auto home = fuzz::scratch_dir() / "home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    // Nothing the fuzzer runs may find a program or a server.
    ::setenv("PATH", (fuzz::scratch_dir() / "no-programs").c_str(), 1);
    for (const char* proxy : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
      ::setenv(proxy, "http://127.0.0.1:9", 1);
    auto made = init_app_state();
    if (!made) std::abort();
    auto& st = **made;
    (void)testing::use_fake_credentials(st);
    return std::move(*made);
  }();
  return *s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto& s = state();
  auto text = fuzz::as_text(data + 1, size - 1);
  auto newline = text.find('\n');
  std::string_view name = text.substr(0, newline);
  std::string_view args_text = newline == std::string_view::npos ? "" : text.substr(newline + 1);
  if (kReachesOutside.contains(name)) return 0;
  // Arguments arrive as the shell reads them: through the strict parser.
  Json args = Json::object();
  if (!args_text.empty()) {
    auto parsed = parse_strict_json(args_text);
    if (!parsed) return 0;
    args = std::move(*parsed);
  }
  {
    auto locked = s.locked.lock();
    if (!locked) return 0;
    **locked = (data[0] & 1) == 0;
  }
  EventSink events = [](std::string_view, const std::string&) {};
  (void)command_router(s, events, name, args);
  return 0;
}
