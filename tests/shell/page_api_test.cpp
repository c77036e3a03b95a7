#include "shell/page_api.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(PageApiTest, TokensAreFreshAndLong) {
  auto a = new_page_token(), b = new_page_token();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  auto script = page_api_script(a);
  EXPECT_NE(script.find(a), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.vesk"), std::string::npos);
}

TEST(PageApiTest, OnlyWellFormedCallsWithTheTokenAreAccepted) {
  const std::string token(64, 'a');
  const std::string refused = "Calls are accepted only from the app's own page";
  struct Case {
    const char* name;
    std::string message;
    std::string error;  // empty: accepted
  } cases[] = {
      {"invoke", R"({"token":")" + token + R"(","kind":"invoke","cmd":"app_status","args":{}})",
       ""},
      {"invoke without args", R"({"token":")" + token + R"(","kind":"invoke","cmd":"x"})", ""},
      {"listen", R"({"token":")" + token + R"(","kind":"listen","event":"vesk://agent-stream"})",
       ""},
      {"unlisten", R"({"token":")" + token + R"(","kind":"unlisten","event":"e","id":3})", ""},
      {"no token", R"({"kind":"invoke","cmd":"app_status"})", refused},
      {"wrong token", R"({"token":")" + std::string(64, 'b') + R"(","kind":"invoke","cmd":"x"})",
       refused},
      {"token prefix", R"({"token":")" + token.substr(0, 63) + R"(","kind":"invoke","cmd":"x"})",
       refused},
      {"empty token", R"({"token":"","kind":"invoke","cmd":"x"})", refused},
      {"token not text", R"({"token":5,"kind":"invoke","cmd":"x"})", refused},
      {"not JSON", "invoke app_status", refused},
      {"not an object", "[1]", refused},
      {"no command", R"({"token":")" + token + R"(","kind":"invoke"})",
       "Malformed call: no command name"},
      {"unknown kind", R"({"token":")" + token + R"(","kind":"eval","cmd":"x"})", "Malformed call"},
      {"bad event name", R"({"token":")" + token + R"(","kind":"listen","event":"a b"})",
       "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`"},
      {"unlisten without id", R"({"token":")" + token + R"(","kind":"unlisten","event":"e"})",
       "Malformed call: no listener id"},
      {"repeated command",
       R"({"token":")" + token + R"(","kind":"invoke","cmd":"app_status","cmd":"wipe_local_data"})",
       "Malformed call: repeated key `cmd`"},
      {"repeated key in args",
       R"({"token":")" + token +
           R"(","kind":"invoke","cmd":"verify_pin","args":{"pin":"1","pin":"2"}})",
       "Malformed call: repeated key `pin`"},
      {"repeated key, wrong token",
       R"({"token":"x","kind":"invoke","cmd":"app_status","cmd":"wipe_local_data"})", refused},
      {"args 100,000 deep",
       R"({"token":")" + token + R"(","kind":"invoke","cmd":"app_status","args":)" +
           std::string(100000, '[') + std::string(100000, ']') + "}",
       "invalid arguments for command `app_status`: nesting deeper than 64 levels"},
      {"deep before the command",
       R"({"token":")" + token + R"(","kind":"invoke","args":)" + std::string(100, '[') +
           std::string(100, ']') + R"(,"cmd":"x"})",
       "invalid arguments for command `x`: nesting deeper than 64 levels"},
      {"deep, not JSON after", R"({"token":")" + token + R"(","args":)" + std::string(100000, '['),
       refused},
  };
  for (const auto& c : cases) {
    auto call = parse_page_call(c.message, token);
    if (c.error.empty()) {
      EXPECT_TRUE(call) << c.name << ": " << (call ? "" : call.error().text);
    } else {
      ASSERT_FALSE(call) << c.name;
      EXPECT_EQ(call.error().text, c.error) << c.name;
      // Without the right token the call is foreign; with it, only malformed.
      EXPECT_EQ(call.error().foreign, c.error == refused) << c.name;
    }
  }
  auto call = parse_page_call(
      R"({"token":")" + token + R"(","kind":"invoke","cmd":"list_messages","args":[1]})", token);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->cmd, "list_messages");
  EXPECT_EQ(call->args, Json::parse("[1]"));  // left for the router's decoding to refuse
  // An empty token never matches, whatever the page sends.
  EXPECT_FALSE(parse_page_call(R"({"token":"","kind":"invoke","cmd":"x"})", ""));
}

TEST(PageApiTest, OwnPageIsOurSchemeOrTheDevelopmentPage) {
  struct Case {
    const char* uri;
    const char* dev;
    bool own;
  } cases[] = {
      {"vesk://app/index.html", "", true},
      {"vesk://app/", "", true},
      {"vesk://app.evil/index.html", "", false},
      {"vesk://appx/index.html", "", false},
      {"VESK://app/index.html", "", false},
      {"https://relay.vesk.app/call-lab", "", false},
      {"http://127.0.0.1:5242/", "", false},
      {"http://127.0.0.1:5242/", "http://127.0.0.1:5242/", true},
      {"http://127.0.0.1:52420/", "http://127.0.0.1:5242/", false},
      {"about:blank", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_own_page(c.uri, c.dev), c.own) << c.uri;
}

TEST(PageApiTest, EventScriptCarriesNameAndPayloadAsData) {
  auto script = event_script("tok", "vesk://agent-stream\");alert(1);(\"", R"({"chunk":"a"})");
  // The name is a JSON string literal: the quote inside it cannot end it.
  EXPECT_NE(script.find(R"("vesk://agent-stream\");alert(1);(\"")"), std::string::npos);
  EXPECT_NE(script.find(R"(, {"chunk":"a"});)"), std::string::npos);
  for (const char* bad : {"", "a b", "a.b", "é", "a\"b"}) EXPECT_FALSE(is_valid_event_name(bad));
  EXPECT_TRUE(is_valid_event_name("vesk://agent-stream"));
  EXPECT_TRUE(is_valid_event_name("A_b-9:/"));
}

}  // namespace
}  // namespace vesk
