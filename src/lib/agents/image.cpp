#include "lib/agents/image.h"

#include "lib/agents/remote_service.h"
#include "platform/http.h"

namespace vesk {
namespace {

// A placeholder that reaches no service (.invalid never resolves): a working service is
// reached only through NANO_BANANA_BASE_URL.
constexpr const char* kDefaultBase = "https://nano-banana.invalid/v1";

}  // namespace

Result<std::string> nano_banana_call(const std::string& prompt) {
  // Only an empty key counts as missing here; one of blanks is sent as it stands.
  std::string key = service_env("NANO_BANANA_API_KEY").value_or("");
  if (key.empty()) return std::string("Nano Banana API key missing. Falling back to offline mode.");

  std::string base = service_env("NANO_BANANA_BASE_URL").value_or(kDefaultBase);
  while (!base.empty() && base.back() == '/') base.pop_back();
  HttpRequest request;
  request.method = "POST";
  request.url = base + "/generate";
  request.headers = {{"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}};
  Json body = Json::object();
  body["prompt"] = prompt;
  request.body = body.dump();
  request.max_body_bytes = kServiceReplyLimit;

  auto response = TRY(http_fetch(request));
  if (response.body_too_large) return std::unexpected(*response.body_error);
  if (!is_success_status(response.status))
    return std::string("Nano Banana request failed, using offline-only flow.");
  Json reply = TRY(read_json_reply(response));
  if (reply.is_object()) {
    for (const char* name : {"output", "text", "result"}) {
      auto it = reply.find(name);
      if (it == reply.end()) continue;
      if (it->is_string()) return it->get<std::string>();
      break;
    }
  }
  return std::string("Nano Banana response received.");
}

}  // namespace vesk
