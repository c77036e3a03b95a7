/*
 * Reads service settings from the environment and turns HTTP replies into JSON documents or
 * errors.
 */
#include "lib/agents/remote_service.h"

#include <cstdlib>

#include "base/strict_json.h"
#include "base/text.h"

namespace vesk {

std::optional<std::string> service_env(const char* name) {
  const char* raw = std::getenv(name);
  if (!raw || !is_valid_utf8(raw)) return std::nullopt;
  return std::string(raw);
}

// The status code is not consulted, so an error reply with a JSON body is returned like any other
// document.
Result<Json> read_json_reply(const HttpResponse& response) {
  if (response.body_error) return std::unexpected(*response.body_error);
  auto doc = parse_strict_json(response.body);
  if (!doc) return fail(ErrorKind::Http, "error decoding response body: " + describe(doc.error()));
  return std::move(*doc);
}

bool is_success_status(long status) {
  return status >= 200 && status <= 299;
}

}  // namespace vesk
