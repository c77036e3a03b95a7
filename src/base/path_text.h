#pragma once
// Text that names a file. The system's calls read a path up to its first NUL, so a NUL in
// the text would make the code check one name and the system use another (a free-name
// search that never ends, a check on "a\0b" that opens "a"): such text is refused where it
// enters, as the argument of a command.

#include <optional>
#include <string>
#include <string_view>

namespace vesk {

struct PathText {
  std::string value;
};

// Why `text` cannot name a file, or nullopt when it can be passed to the system.
inline std::optional<std::string> path_text_fault(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return "a path must not contain a NUL character";
  return std::nullopt;
}

}  // namespace vesk
