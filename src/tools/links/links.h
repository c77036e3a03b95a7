#pragma once
// Web links handed to the system's `open` program, which shows them in the user's browser.

#include <string>

#include "base/error.h"

namespace vesk {

// Only "http://" and "https://" links (after trimming) are opened; `open` is started and not
// waited for. Gives true.
Result<bool> open_external_url(const std::string& url);

}  // namespace vesk
