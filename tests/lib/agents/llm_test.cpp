/*
 * Checks the calls to an Ollama server against a local HTTP fake. The fixture points
 * OLLAMA_BASE_URL at the fake, whose GET handler serves the model list and whose POST handler
 * serves generation. A test sets the status and body fields, makes a call, then compares the
 * result with the table or the request with what the handlers recorded. Some tests go through
 * command_router instead of calling the functions directly, and the last one runs the driver
 * against a reply without end to measure its memory.
 */
#include "lib/agents/llm.h"

#include <gtest/gtest.h>

#include <mutex>

#include "commands/router.h"
#include "support/env_overrides.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using vesk::testing::EnvOverrides;
using vesk::testing::LoopbackServer;
using vesk::testing::TempHome;

// A fake LLM server whose replies each test sets.
class LlmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keeps loopback requests away from a proxy configured on the machine. Both spellings are set
    // because HTTP clients differ in which one they read.
    env.set("no_proxy", "127.0.0.1,localhost");
    env.set("NO_PROXY", "127.0.0.1,localhost");
    // The pattern matches every path, so a wrongly built address shows up in paths instead of as a
    // 404. The handler runs on a server thread, hence the lock.
    fake.server.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> hold(mutex);
      paths.push_back(req.path);
      res.status = tags_status;
      res.set_content(tags_body, "application/json");
    });
    fake.server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> hold(mutex);
      paths.push_back(req.path);
      bodies.push_back(req.body);
      content_types.push_back(req.get_header_value("Content-Type"));
      res.status = generate_status;
      res.set_content(generate_body, "application/json");
    });
    fake.start();
    env.set("OLLAMA_BASE_URL", fake.url());
  }

  EnvOverrides env;
  LoopbackServer fake;
  // Held by the handlers while they read the reply fields and add to the records.
  std::mutex mutex;
  // These defaults describe a working server. Each test gets a new fixture, so changed replies do
  // not carry over to the next test.
  int tags_status = 200;
  std::string tags_body = R"({"models":[{"name":"llama3:8b"}]})";
  int generate_status = 200;
  std::string generate_body = R"({"response":"hello","done":true})";
  std::vector<std::string> paths, bodies, content_types;
};

TEST_F(LlmTest, BaseUrl) {
  env.unset("OLLAMA_BASE_URL");
  EXPECT_EQ(ollama_base_url(), "http://127.0.0.1:11434");
  EXPECT_EQ(ollama_url("/api/tags"), "http://127.0.0.1:11434/api/tags");
  env.set("OLLAMA_BASE_URL", "http://h:1/base///");
  EXPECT_EQ(ollama_base_url(), "http://h:1/base///");
  EXPECT_EQ(ollama_url("/api/tags"), "http://h:1/base/api/tags");

  // The same joining must hold for a real request, so the path is checked as the server received
  // it.
  env.set("OLLAMA_BASE_URL", fake.url() + "///");
  ASSERT_TRUE(ollama_models_internal());
  EXPECT_EQ(paths.back(), "/api/tags");
}

// A server that answers without usable names gives the fallback list, and so does an error status,
// whatever its body. Only a 200 whose body is not JSON fails. Order and duplicates are kept, while
// elements without a text name are skipped.
TEST_F(LlmTest, ModelListTable) {
  struct Case {
    const char* label;
    int status;
    const char* body;
    std::vector<std::string> names;  // empty: the call fails
  };
  const std::vector<std::string> fallback{"llama", "qwen3-coder", "llama-plutus"};
  const Case cases[] = {
      {"listed in order",
       200,
       R"({"models":[{"name":"b:1"},{"name":"a"},{"name":"a"}]})",
       {"b:1", "a", "a"}},
      {"odd elements passed over",
       200,
       R"({"models":[{"name":"a"},{"size":1},{"name":7},"x",{"name":"b"}]})",
       {"a", "b"}},
      {"empty list", 200, R"({"models":[]})", fallback},
      {"no models key", 200, R"({"other":1})", fallback},
      {"not an object", 200, R"([1,2])", fallback},
      {"status 404", 404, "not json at all", fallback},
      {"status 500", 500, R"({"error":"x"})", fallback},
      {"not json", 200, "<html>", {}},
  };
  for (const auto& c : cases) {
    tags_status = c.status;
    tags_body = c.body;
    auto names = ollama_models_internal();
    // An empty list can mark failure here because a successful call does not return one: an empty
    // model list is replaced by the fallback.
    if (c.names.empty()) {
      ASSERT_FALSE(names) << c.label;
      EXPECT_EQ(names.error().kind, ErrorKind::Http) << c.label;
    } else {
      ASSERT_TRUE(names) << c.label << ": " << names.error().message;
      EXPECT_EQ(*names, c.names) << c.label;
    }
  }
}

TEST_F(LlmTest, UnreachableOrUnusableServerFails) {
  for (std::string base : {std::string(""), std::string("ftp://127.0.0.1/")}) {
    env.set("OLLAMA_BASE_URL", base);
    auto names = ollama_models_internal();
    ASSERT_FALSE(names) << base;
    EXPECT_EQ(names.error().kind, ErrorKind::Http);
    EXPECT_FALSE(run_ollama_chat_internal("m", "p")) << base;
  }
  // After the stop nothing answers at this address, which must give an error rather than the
  // fallback names.
  fake.stop();
  env.set("OLLAMA_BASE_URL", fake.url());
  auto names = ollama_models_internal();
  ASSERT_FALSE(names);  // the fallback list is only for a server that answers
  EXPECT_FALSE(run_ollama_chat_internal("m", "p"));
}

// The input limit is not applied at this level: with a limit of 512, all 2000 bytes still reach
// the server.
TEST_F(LlmTest, GenerationSendsItsBodyUnchanged) {
  EnvOverrides limits;
  limits.set("VESK_AGENT_MAX_INPUT_BYTES", "512");
  std::string prompt(2000, 'p');  // longer than the input limit: not cut
  auto text = run_ollama_chat_internal("qwen3-coder:30b", prompt);
  ASSERT_TRUE(text) << text.error().message;
  EXPECT_EQ(*text, "hello");
  EXPECT_EQ(paths.back(), "/api/generate");
  // The exact text fixes the key order and "stream":false, which asks for one whole JSON object
  // instead of a series of pieces. The prompt can be pasted in as it is, since the letter p needs
  // no escaping.
  EXPECT_EQ(bodies.back(),
            R"({"model":"qwen3-coder:30b","prompt":")" + prompt + R"(","stream":false})");
  EXPECT_EQ(content_types.back(), "application/json");
}

// A 200 without a text response still succeeds, with a fixed sentence as its result, whereas an
// error status fails with the raw body as its message. The output limit applies to the decoded
// text, not to the JSON around it.
TEST_F(LlmTest, GenerationOutcomes) {
  EnvOverrides limits;
  limits.set("VESK_AGENT_MAX_OUTPUT_BYTES", "1024");
  // The two-byte character sits at offsets 1023 and 1024. A limit of 1024 would keep half of it,
  // so the cut falls back to 1023.
  std::string straddle = std::string(1023, 'x') + "\xC3\xA9" + "more";
  struct Case {
    const char* label;
    int status;
    std::string body;
    bool ok;
    std::string text;  // the result, or the error text when !ok (empty: any text)
  };
  const Case cases[] = {
      {"text", 200, R"({"response":"hi","done":true})", true, "hi"},
      {"empty text", 200, R"({"response":""})", true, ""},
      {"no response", 200, R"({"done":true})", true, "No response field from Ollama"},
      {"response not text", 200, R"({"response":5})", true, "No response field from Ollama"},
      {"error status body", 404, R"({"error":"model 'x' not found"})", false,
       R"({"error":"model 'x' not found"})"},
      {"error status plain", 500, "boom", false, "boom"},
      {"not json", 200, "partial {", false, ""},
      {"cut on a boundary", 200, Json{{"response", straddle}}.dump(), true,
       std::string(1023, 'x') + "\n\n[output truncated by runtime safety limit]"},
  };
  for (const auto& c : cases) {
    generate_status = c.status;
    generate_body = c.body;
    auto text = run_ollama_chat_internal("m", "p");
    // Stops the test on a mismatch, so the code below reads a value or an error that is really
    // there.
    ASSERT_EQ(text.has_value(), c.ok) << c.label;
    if (c.ok) {
      EXPECT_EQ(*text, c.text) << c.label;
    } else if (!c.text.empty()) {
      EXPECT_EQ(text.error().message, c.text) << c.label;
    }
  }
}

TEST_F(LlmTest, CommandsWorkWhileLocked) {
  TempHome home;
  auto state = vesk::testing::make_state(home);  // locked
  EventSink events = [](std::string_view, const std::string&) {};
  auto models = command_router(*state, events, "ollama_models", Json::object());
  ASSERT_TRUE(models && *models) << models->error();
  // Successful replies are JSON text, so a plain string comes back with its quotes; the error
  // further down is the server's body without any encoding.
  EXPECT_EQ(**models, R"(["llama3:8b"])");
  auto chat = command_router(*state, events, "run_ollama_chat",
                             Json::parse(R"({"model":"m","prompt":"p"})"));
  ASSERT_TRUE(chat && *chat) << chat->error();
  EXPECT_EQ(**chat, R"("hello")");
  generate_status = 400;
  generate_body = R"({"error":"bad"})";
  chat = command_router(*state, events, "run_ollama_chat",
                        Json::parse(R"({"model":"m","prompt":"p"})"));
  EXPECT_EQ(chat->error(), R"({"error":"bad"})");
}

// Replies that are not JSON fail with what is wrong with them.
TEST_F(LlmTest, InvalidRepliesNameTheirCause) {
  struct Case {
    const char* label;
    std::string body;
    std::string cause;
  };
  // Columns count bytes from 1. In the first body the opening part {"response":"a takes 14, so the
  // bad byte is at 15. In the second the escape fills 14 to 19, and the closing quote at 20 stands
  // where the other half of the pair was needed. A repeated key is valid JSON grammar, so its
  // message lacks the "invalid JSON" prefix.
  const Case cases[] = {
      {"invalid UTF-8", "{\"response\":\"a\xff\"}",
       "invalid JSON: parse error at line 1, column 15: syntax error while parsing value - "
       "invalid string: ill-formed UTF-8 byte"},
      {"lone surrogate", R"({"response":"\ud800"})",
       "invalid JSON: parse error at line 1, column 20: syntax error while parsing value - "
       "invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF"},
      {"number too large", R"({"response":1e999999})",
       "invalid JSON: number overflow parsing '1e999999'"},
      {"repeated key", R"({"response":"a","response":"b"})", "repeated key `response`"},
  };
  // Both calls get the same body. Without its defect, a body lacking a models key would give the
  // fallback list, so the failure must come from decoding.
  for (const auto& c : cases) {
    tags_body = c.body;
    generate_body = c.body;
    auto names = ollama_models_internal();
    ASSERT_FALSE(names) << c.label;
    EXPECT_EQ(names.error().message, "error decoding response body: " + c.cause) << c.label;
    auto text = run_ollama_chat_internal("m", "p");
    ASSERT_FALSE(text) << c.label;
    EXPECT_EQ(text.error().message, "error decoding response body: " + c.cause) << c.label;
  }
}

// A server that answers without end costs a bounded read, not the machine's memory: the
// driver's peak stays far below what the body would take.
TEST_F(LlmTest, AnEndlessReplyFailsAtTheCapWithBoundedMemory) {
  LoopbackServer endless;
  auto flood = [](const httplib::Request&, httplib::Response& res) {
    // The provider never signals the end, so the client alone can stop the transfer; once it hangs
    // up, the failed write is returned and ends the handler.
    res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
      // Static, so one buffer serves all the calls. A piece is 65536 spaces plus 11 bytes, 65547
      // in all, which means the 256th piece crosses the cap of 16777216.
      static const std::string piece = "{\"models\":[" + std::string(65536, ' ');
      return sink.write(piece.data(), piece.size());
    });
  };
  endless.server.Get(R"(/.*)", flood);
  endless.server.Post(R"(/.*)", flood);
  endless.start();
  TempHome home;
  auto run = vesk::testing::run_invoke(
      home.path(),
      {R"({"cmd":"ollama_models","args":{}})",
       R"({"cmd":"run_ollama_chat","args":{"model":"m","prompt":"p"}})"},
      {{"OLLAMA_BASE_URL", endless.url()}, {"no_proxy", "127.0.0.1"}, {"NO_PROXY", "127.0.0.1"}});
  auto lines = run.lines();
  // Two lines show that the first failure did not keep the second command from being answered.
  ASSERT_EQ(lines.size(), 2u) << run.err;
  for (const auto& line : lines) {
    auto reply = Json::parse(line);
    EXPECT_FALSE(reply["ok"].get<bool>()) << line;
    EXPECT_NE(
        reply["error"].get<std::string>().find("the reply body is longer than 16777216 bytes"),
        std::string::npos)
        << line;
  }
  EXPECT_LT(run.peak_rss_kib, testing::kBoundedPeakRssKib);
}

}  // namespace
}  // namespace vesk
