#pragma once
// The outside world of an AI chat for tests that start our programs: a fake LLM server on
// 127.0.0.1 that lists two models and answers "answer of <model>", a fake OpenClaw that reports
// a version and completes every run with "run output", and a fake Devin service that answers
// "devin output" to its bearer key. The programs get a PATH of the fakes and the basic tools
// only.

#include <filesystem>
#include <map>
#include <string>

#include "base/json.h"
#include "support/basic_tools.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace vesk::testing {

class AgentFakes {
 public:
  AgentFakes() {
    link_basic_tools(tools_);
    bin_.add("openclaw",
             "if [ \"$1\" = --version ]; then echo 'openclaw 1.0.0'; exit 0; fi\n"
             "echo '{\"payloads\":[{\"text\":\"run output\"}]}'\n");
    llm_.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"models":[{"name":"llama3.2:latest"},{"name":"qwen3-coder:30b"}]})",
                      "application/json");
    });
    llm_.server.Post("/api/generate", [](const httplib::Request& req, httplib::Response& res) {
      auto body = Json::parse(req.body, nullptr, false);
      std::string model = body.is_object() && body["model"].is_string() ? body["model"] : "";
      res.set_content(Json{{"response", "answer of " + model}}.dump(), "application/json");
    });
    llm_.start();
    devin_.server.Post("/agents/run", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Authorization") != std::string("Bearer ") + kDevinKey) {
        res.status = 401;
        res.set_content("unknown key", "text/plain");
        return;
      }
      res.set_content(R"({"output":"devin output"})", "application/json");
    });
    devin_.start();
  }

  static constexpr const char* kDevinKey = "vesk-test-devin-key";

  // The variables that point a program at the fakes (merged over the caller's own).
  std::map<std::string, std::string> env() const {
    return {{"PATH", bin_.dir().string() + ":" + tools_.string()},
            {"VESK_STANDINS_DIR", ""},
            {"OLLAMA_BASE_URL", llm_.url()},
            {"DEVIN_API_BASE_URL", devin_.url()},
            {"DEVIN_API_KEY", kDevinKey},
            {"no_proxy", "127.0.0.1,localhost"},
            {"NO_PROXY", "127.0.0.1,localhost"}};
  }

 private:
  FakeBin bin_;
  TempHome scratch_;
  std::filesystem::path tools_ = scratch_.path() / "tools";
  LoopbackServer llm_;
  LoopbackServer devin_;
};

}  // namespace vesk::testing
