#pragma once
// What the calls to the remote agent services share: their settings from the environment
// and the reading of their JSON replies.

#include <cstddef>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/json.h"
#include "platform/http.h"

namespace vesk {

// Replies are read up to this size; a longer one fails the call instead of filling memory.
inline constexpr std::size_t kServiceReplyLimit = kDefaultReplyLimit;

// The variable's value; none when it is unset or not valid UTF-8.
std::optional<std::string> service_env(const char* name);

// The reply body as one JSON document. A body that could not be read, or is not JSON (or
// nests too deep, or repeats a key), gives the HTTP error.
Result<Json> read_json_reply(const HttpResponse& response);

bool is_success_status(long status);

}  // namespace vesk
