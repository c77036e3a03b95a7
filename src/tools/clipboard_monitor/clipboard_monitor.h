#pragma once
// The text on the clipboard, through `pbpaste`.

#include <optional>
#include <string>

#include "base/error.h"

namespace vesk {

// Null when `pbpaste` cannot be started or does not succeed; the text unchanged otherwise;
// an error when it gives no answer in time.
Result<std::optional<std::string>> clipboard_read();

}  // namespace vesk
