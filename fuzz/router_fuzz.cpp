// The command decoder: the router on arbitrary command names and argument JSON, with the
// app locked or unlocked. Input: one byte whose low bit unlocks the app, the command name,
// a newline, then the arguments as JSON text.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <set>

#include "base/strict_json.h"
#include "commands/router.h"
#include "fuzz_input.h"
#include "lib/backup.h"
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

// Commands that copy the whole store into a new folder each time: run for every input they
// would fill the disk (one HOME serves the whole run). Their argument decoding is the same
// generic code too.
const std::set<std::string_view, std::less<>> kCopiesTheStore = {"export_encrypted_backup",
                                                                 "restore_encrypted_backup"};

// Past this size the store is wiped, so inputs that add rows or attachments cannot grow it
// without end either.
constexpr std::uintmax_t kMaxStoreBytes = std::uintmax_t{256} << 20;

std::uintmax_t size_of(const std::filesystem::path& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code size_ec;
    if (it->is_regular_file(size_ec)) total += it->file_size(size_ec);
  }
  return total;
}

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
  if (kReachesOutside.contains(name) || kCopiesTheStore.contains(name)) return 0;
  static unsigned runs = 0;
  if (++runs % 1024 == 0 && size_of(s.data_dir) > kMaxStoreBytes) (void)wipe_local_data(s);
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
