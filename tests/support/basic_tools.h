#pragma once
// The basic tools the fake programs of the agent tests may use, linked into a folder of
// their own: the children's PATH is the fakes and this folder, never /usr/bin, where a real
// npx lives.

#include <filesystem>
#include <string>

namespace vesk::testing {

inline void link_basic_tools(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  for (const char* tool :
       {"sh",   "cat",  "sleep", "mv",   "mkdir",   "rm",       "rmdir", "cp",
        "ls",   "env",  "head",  "tail", "tr",      "dd",       "expr",  "printf",
        "echo", "true", "false", "kill", "dirname", "basename", "touch", "sed",
        "grep", "wc",   "date",  "ln",   "chmod",   "test",     "["}) {
    for (const char* folder : {"/bin/", "/usr/bin/"}) {
      fs::path real = std::string(folder) + tool;
      if (fs::exists(real)) {
        fs::create_symlink(real, dir / tool);
        break;
      }
    }
  }
}

}  // namespace vesk::testing
