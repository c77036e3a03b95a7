#pragma once
// Fake outside programs for the tool tests: small shell scripts in a folder of their own,
// put first on PATH with nothing after them but the basic tools, and the stand-ins of the
// build switched off so that the fakes are what the commands start.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_home.h"

namespace vesk::testing {

class FakeBin {
 public:
  FakeBin();
  // Writes an executable `name` that runs `body` under /bin/sh.
  void add(const std::string& name, const std::string& body);
  // A fake that records its arguments (one per line) in calls/<name>.<n> and then runs `body`.
  void add_recording(const std::string& name, const std::string& body = "");
  // The argument lists of every recorded call of `name`, in call order.
  std::vector<std::vector<std::string>> calls(const std::string& name) const;
  // A body that keeps its fake running until release() (at most 30 s).
  std::string held_until_released() const;
  void release() const;
  // Whether a fake of this folder that this process started still runs.
  bool running() const;
  // Waits, at most `limit`, until no fake of this folder that this process started is still
  // running: every call started by then has recorded its arguments. False if one still runs.
  bool wait_until_idle(std::chrono::milliseconds limit = std::chrono::seconds(30)) const;
  const std::filesystem::path& dir() const { return bin_; }
  const std::filesystem::path& scratch() const { return home_.path(); }

 private:
  TempHome home_;
  std::filesystem::path bin_;
};

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// PATH = the fakes, then `rest` (the basic tools by default); stand-ins off.
class FakePath {
 public:
  explicit FakePath(const FakeBin& bin, const std::string& rest = "/usr/bin:/bin");

 private:
  ScopedEnv path_;
  ScopedEnv standins_;
};

std::string read_text(const std::filesystem::path& file);
void write_text(const std::filesystem::path& file, const std::string& text);

}  // namespace vesk::testing
