#pragma once
// The text on the clipboard, through `pbpaste`.

#include <optional>
#include <string>

namespace vesk {

// Null when `pbpaste` cannot be started or does not succeed; the text unchanged otherwise.
std::optional<std::string> clipboard_read();

}  // namespace vesk
