#pragma once
// Image generation through a remote service reached with a bearer key from the environment.
// Nothing is recorded: what the service answers is passed on as text.

#include <string>

#include "base/error.h"

namespace vesk {

// The service's text, or one of the fixed texts for a missing key, a failure status or an
// answer without text. Fails only when no answer could be had or a success answer is not
// JSON.
Result<std::string> nano_banana_call(const std::string& prompt);

}  // namespace vesk
