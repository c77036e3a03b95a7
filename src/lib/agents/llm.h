#pragma once
// The client of the local LLM server (the Ollama HTTP API): the model list and one
// complete, non-streaming generation.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace vesk {

// OLLAMA_BASE_URL as set (unchanged, even empty), else the loopback server on port 11434.
std::string ollama_base_url();

// The base without its trailing slashes, followed by `path`.
std::string ollama_url(std::string_view path);

// The names the server lists, in its order; the three fallback names when it answers with
// an error status or lists no name. Fails when the server cannot be reached or read.
Result<std::vector<std::string>> ollama_models_internal();

// The generated text, cut to the agent output limit.
Result<std::string> run_ollama_chat_internal(const std::string& model, const std::string& prompt);

}  // namespace vesk
