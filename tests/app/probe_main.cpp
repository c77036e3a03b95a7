// The whole-app tests' driver: the app's own start-up, host configuration and shell, with a
// script (read from standard input) that runs in the page once it has loaded. Prints one
// line, {"resolved": bool, "result": ...}, and exits 0 when the script resolved, 1 when it
// rejected or the window closed before it ended, 3 when the page did not answer within the
// time limit (first argument, seconds). A second argument names an origin that the page may
// frame (frame-src).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "base/json.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  int limit = argc > 1 ? std::atoi(argv[1]) : 60;
  std::thread([limit] {
    std::this_thread::sleep_for(std::chrono::seconds(limit));
    std::fprintf(stderr, "vesk-app-probe: no answer from the page within %d s\n", limit);
    std::fflush(stderr);
    _exit(3);
  }).detach();

  vesk::ShellProbe probe;
  if (argc > 2) probe.frame_origin = argv[2];
  probe.script.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  bool resolved = false;
  bool answered = false;
  probe.done = [&](bool ok, const std::string& result) {
    resolved = ok;
    answered = true;
    vesk::Json line = vesk::Json::object();
    line["resolved"] = ok;
    vesk::Json value = vesk::Json::parse(result, nullptr, false);
    line["result"] = ok && !value.is_discarded() ? value : vesk::Json(result);
    std::cout << line.dump() << std::endl;
  };
  int code = vesk::run_app(&probe);
  if (code != 0) return code;
  // A window closed from outside (SIGTERM, SIGINT) before the script ended says so.
  if (!answered)
    std::cout << R"({"resolved":false,"result":"the window closed before the script ended"})"
              << std::endl;
  return resolved ? 0 : 1;
}
