// Runs start-up without a window, then each request line of standard input through the
// real router, in order, in one process (so the lock state carries over):
//   {"cmd": "verify_pin", "args": {"pin": "1234"}}
// The credential store is the real Secret Service unless VESK_INVOKE_CREDENTIALS names a
// file, which then holds a fake store (run_invoke gives every test its own).
// Prints one line per request, events first:
//   {"event": "vesk://agent-stream", "payload": {...}}
//   {"ok": true, "value": ...}   or   {"ok": false, "error": "..."}

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "../support/fake_credentials.h"
#include "base/strict_json.h"
#include "commands/router.h"
#include "lib/startup.h"

int main() {
  using vesk::Json;
  auto state = vesk::init_app_state();
  if (!state) {
    std::fprintf(stderr, "failed to initialize application state: %s\n",
                 vesk::err_to_string(state.error()).c_str());
    return 101;
  }
  if (const char* fake = std::getenv("VESK_INVOKE_CREDENTIALS"); fake && *fake)
    (*state)->credentials = vesk::testing::file_store(fake);
  vesk::EventSink events = [](std::string_view event, const std::string& payload) {
    Json line = Json::object();
    line["event"] = std::string(event);
    line["payload"] = Json::parse(payload);
    std::cout << line.dump() << std::endl;
  };
  std::string text;
  while (std::getline(std::cin, text)) {
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    Json out = Json::object();
    auto parsed = vesk::parse_strict_json(text);
    if (!parsed && parsed.error().kind != vesk::JsonFault::Kind::Syntax) {
      out["ok"] = false;
      out["error"] = vesk::refused_call_text(parsed.error(), "invalid request line");
    } else if (!parsed || !parsed->is_object() || !parsed->contains("cmd") ||
               !(*parsed)["cmd"].is_string()) {
      out["ok"] = false;
      out["error"] = "invalid request line: expected {\"cmd\": name, \"args\": {...}}";
    } else {
      Json& request = *parsed;
      std::string name = request["cmd"].get<std::string>();
      Json args = request.contains("args") ? std::move(request["args"]) : Json::object();
      auto reply = vesk::command_router(**state, events, name, args);
      if (!reply) {
        out["ok"] = false;
        out["error"] = "Command " + name + " not found";
      } else if (*reply) {
        out["ok"] = true;
        out["value"] = Json::parse(**reply);
      } else {
        out["ok"] = false;
        out["error"] = reply->error();
      }
    }
    std::cout << out.dump() << std::endl;
  }
  return 0;
}
