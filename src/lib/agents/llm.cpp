/*
 * Talks to an Ollama server over HTTP: one call lists model names, the other generates text from a
 * prompt. Both build their URL from the environment on each call, cap the reply size and check the
 * status before parsing the body as strict JSON. They differ on an error status: the list falls
 * back to fixed names, while a generation fails with the server's text.
 */
#include "lib/agents/llm.h"

#include <cstdlib>

#include "base/json.h"
#include "base/strict_json.h"
#include "base/text.h"
#include "lib/agents/limits.h"
#include "platform/http.h"

namespace vesk {
namespace {

const std::vector<std::string> kFallbackModels{"llama", "qwen3-coder", "llama-plutus"};

// A model list or a whole generation is far smaller (the generated text is cut to the
// output limit anyway): a longer reply fails instead of filling memory.
constexpr std::size_t kLlmReplyLimit = std::size_t{16} << 20;

bool is_success(long status) {
  return status >= 200 && status <= 299;
}

// A malformed body becomes an Http error that keeps the parser's description.
Result<Json> parse_body(const std::string& body) {
  auto doc = parse_strict_json(body);
  if (!doc) return fail(ErrorKind::Http, "error decoding response body: " + describe(doc.error()));
  return std::move(*doc);
}

}  // namespace

std::string ollama_base_url() {
  const char* raw = std::getenv("OLLAMA_BASE_URL");
  if (raw && is_valid_utf8(raw)) return raw;
  return "http://127.0.0.1:11434";
}

// Nothing is put between the two parts, so `path` must bring its own leading slash.
std::string ollama_url(std::string_view path) {
  std::string base = ollama_base_url();
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base + std::string(path);
}

Result<std::vector<std::string>> ollama_models_internal() {
  HttpRequest request;
  request.url = ollama_url("/api/tags");
  request.max_body_bytes = kLlmReplyLimit;
  auto response = TRY(http_request(request));
  if (!is_success(response.status)) return kFallbackModels;
  Json doc = TRY(parse_body(response.body));
  std::vector<std::string> names;
  if (doc.is_object()) {
    auto models = doc.find("models");
    if (models != doc.end() && models->is_array()) {
      for (const auto& model : *models) {
        // Entries of another shape are skipped, so one odd entry does not spoil the list.
        if (!model.is_object()) continue;
        auto name = model.find("name");
        if (name != model.end() && name->is_string()) names.push_back(name->get<std::string>());
      }
    }
  }
  if (names.empty()) return kFallbackModels;
  return names;
}

Result<std::string> run_ollama_chat_internal(const std::string& model, const std::string& prompt) {
  HttpRequest request;
  request.method = "POST";
  request.url = ollama_url("/api/generate");
  request.headers = {{"Content-Type", "application/json"}};
  Json body = Json::object();
  body["model"] = model;
  body["prompt"] = prompt;
  // When streaming, Ollama sends one JSON object per line, which would not parse as a single
  // document.
  body["stream"] = false;
  request.body = body.dump();
  request.max_body_bytes = kLlmReplyLimit;
  auto response = TRY(http_request(request));
  if (!is_success(response.status)) {
    // The server's own error text (often a JSON object) is passed on as it came.
    return fail(ErrorKind::Http, utf8_lossy(response.body));
  }
  Json doc = TRY(parse_body(response.body));
  // Stays when the reply is valid JSON without a string `response`; the call then still succeeds
  // with this text. An empty string in the reply replaces it.
  std::string text = "No response field from Ollama";
  if (doc.is_object()) {
    auto field = doc.find("response");
    if (field != doc.end() && field->is_string()) text = field->get<std::string>();
  }
  return truncate_agent_output(std::move(text)).text;
}

}  // namespace vesk
