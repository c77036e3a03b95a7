/*
 * Checks the message format between the page and the shell, in both directions. Page to shell,
 * parse_page_call accepts a JSON text only if it carries the page's token and has the shape of a
 * known call. Shell to page, replies and events are built as text that the injected script
 * receives or runs. One test joins both halves: it runs the injected script in Node, feeds it
 * replies made by the shell's functions, and then parses what the script posted. That test needs
 * node to be installed.
 */
#include "shell/page_api.h"

#include <gtest/gtest.h>

#include "support/fake_bin.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

TEST(PageApiTest, TokensAreFreshAndLong) {
  auto a = new_page_token(), b = new_page_token();
  EXPECT_EQ(a.size(), 64u);
  EXPECT_NE(a, b);
  // The script must contain the token, since it adds it to each message it posts, and must post to
  // the handler named vesk.
  auto script = page_api_script(a);
  EXPECT_NE(script.find(a), std::string::npos);
  EXPECT_NE(script.find("window.webkit.messageHandlers.vesk"), std::string::npos);
}

TEST(PageApiTest, OnlyWellFormedCallsWithTheTokenAreAccepted) {
  // The token is judged before the shape of the call. A repeated key is therefore reported as such
  // only with the right token; with a wrong one the answer is the general refusal and tells
  // nothing about the message.
  const std::string token(64, 'a');
  const std::string refused = "Calls are accepted only from the app's own page";
  // The deep cases pin three rules. Nesting above 64 levels is an error for the named command,
  // even when cmd comes after args, so reading goes on past the deep part. 100,000 levels must not
  // use up the stack. Text that breaks off inside the nesting is not JSON and gets the general
  // refusal.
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
  // Arguments of the wrong shape still pass here, because parsing checks only the envelope, the
  // nesting and repeated keys.
  auto call = parse_page_call(
      R"({"token":")" + token + R"(","kind":"invoke","cmd":"list_messages","args":[1]})", token);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->cmd, "list_messages");
  EXPECT_EQ(call->args, Json::parse("[1]"));  // left for the router's decoding to refuse
  // An empty token never matches, whatever the page sends.
  EXPECT_FALSE(parse_page_call(R"({"token":"","kind":"invoke","cmd":"x"})", ""));
}

TEST(PageApiTest, OwnPageIsOurSchemeOrTheDevelopmentPage) {
  // The host must match as a whole, so app.evil and appx fail although they begin with app. The
  // development address counts only when one is set, and port 52420 does not pass for 5242. The
  // scheme is compared with its letter case.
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
  // This name tries to close the string and start a call of its own. is_valid_event_name would
  // refuse it, but event_script has to escape it without relying on that check.
  auto script = event_script("tok", "vesk://agent-stream\");alert(1);(\"", R"({"chunk":"a"})");
  // The name is a JSON string literal: the quote inside it cannot end it.
  EXPECT_NE(script.find(R"("vesk://agent-stream\");alert(1);(\"")"), std::string::npos);
  // The payload goes in unquoted, as an object literal, so callers must pass text that is already
  // valid JSON.
  EXPECT_NE(script.find(R"(, {"chunk":"a"});)"), std::string::npos);
  for (const char* bad : {"", "a b", "a.b", "é", "a\"b"}) EXPECT_FALSE(is_valid_event_name(bad));
  EXPECT_TRUE(is_valid_event_name("vesk://agent-stream"));
  EXPECT_TRUE(is_valid_event_name("A_b-9:/"));
}

// The page's side of the wire as the page runs it: the injected script in Node, with a
// stand-in for WebKit's message handler that records each message and answers it with the
// next of the shell's replies.
constexpr const char* kPageRunner = R"JS(
let input = '';
process.stdin.on('data', (d) => (input += d));
process.stdin.on('end', async () => {
  const given = JSON.parse(input);
  const posted = [];
  globalThis.top = globalThis;
  globalThis.window = globalThis;
  const replies = [...given.replies];
  window.webkit = { messageHandlers: { vesk: { postMessage: (text) => {
    posted.push(JSON.parse(text));
    return Promise.resolve(replies.shift());
  } } } };
  (0, eval)(given.script);
  const api = window.__VESK_SHELL__;
  const out = { members: Object.keys(api), frozen: Object.isFrozen(api), inDesktop: api.inDesktop };
  out.value = await api.invoke('list_chats', { limit: 2 });
  out.error = await api.invoke('verify_pin').then(() => 'resolved', (e) => e);
  const events = [];
  const stop = await api.listen('vesk://agent-stream', (e) => events.push(e));
  (0, eval)(given.foreign_event);
  (0, eval)(given.event);
  out.stopped = await stop();
  out.events = events;
  out.posted = posted;
  console.log(JSON.stringify(out));
});
)JS";

TEST(PageApiTest, TheInjectedScriptAndTheShellSpeakTheSameWire) {
  testing::TempHome home;
  auto runner = home.path() / "page.js";
  testing::write_text(runner, kPageRunner);
  const std::string token = new_page_token();
  Json given = {
      {"script", page_api_script(token)},
      {"replies",
       {page_reply("list_chats", CommandReply(R"([{"id":"c1"}])")), page_error("App is locked"),
        page_value("7"), page_value("null")}},
      {"event", event_script(token, "vesk://agent-stream", R"({"chunk":"a"})")},
      {"foreign_event", event_script(std::string(64, '0'), "vesk://agent-stream", "{}")},
  };
  // The script and its data go in as JSON on standard input. env looks node up in the PATH given
  // here, so it has to be in /usr/bin or /bin.
  auto run = testing::run_program({"/usr/bin/env", "node", runner.string()},
                                  {{"PATH", "/usr/bin:/bin"}}, given.dump());
  ASSERT_EQ(run.exit_code, 0) << run.err;
  auto out = Json::parse(run.out);

  // Object.keys lists the members in the order they were created, and JSON arrays compare in
  // order, so reordering them in the script fails this check.
  EXPECT_EQ(out["members"], Json({"inDesktop", "invoke", "listen", "unlisten"}));
  EXPECT_EQ(out["frozen"], true);
  EXPECT_EQ(out["inDesktop"], true);
  // Replies: a value resolves the call, an error rejects it with its text.
  EXPECT_EQ(out["value"], Json::parse(R"([{"id":"c1"}])"));
  // The runner yields the word resolved if the promise is fulfilled, so this also proves that the
  // call was rejected.
  EXPECT_EQ(out["error"], "App is locked");
  // The listener gets the event of its own name and token, with the id its listen answered.
  EXPECT_EQ(out["events"], Json::parse(R"([{"event":"vesk://agent-stream","id":7,
                                            "payload":{"chunk":"a"}}])"));
  EXPECT_TRUE(out["stopped"].is_null());

  // Every message the script sent is a call the shell accepts, as the page meant it.
  const auto& posted = out["posted"];
  // Two invokes, one listen and one unlisten. Stopping here on another count keeps the indexes
  // into calls below in range.
  ASSERT_EQ(posted.size(), 4u);
  std::vector<PageCall> calls;
  for (const auto& message : posted) {
    auto call = parse_page_call(message.dump(), token);
    ASSERT_TRUE(call) << message.dump() << ": " << call.error().text;
    calls.push_back(*call);
  }
  EXPECT_EQ(calls[0].kind, PageCall::Kind::Invoke);
  EXPECT_EQ(calls[0].cmd, "list_chats");
  EXPECT_EQ(calls[0].args, Json({{"limit", 2}}));
  EXPECT_EQ(calls[1].cmd, "verify_pin");
  // The page called verify_pin without arguments; the command still gets an empty object, not
  // null.
  EXPECT_EQ(calls[1].args, Json::object());
  EXPECT_EQ(calls[2].kind, PageCall::Kind::Listen);
  EXPECT_EQ(calls[2].event, "vesk://agent-stream");
  EXPECT_EQ(calls[3].kind, PageCall::Kind::Unlisten);
  EXPECT_EQ(calls[3].event, "vesk://agent-stream");
  // The id has made the whole round: sent as the reply to listen, kept by the script, and sent
  // back when the page called stop.
  EXPECT_EQ(calls[3].id, 7u);
  // Without the token a message is not ours.
  auto tokenless = posted[0];
  // The same message was accepted above, so the token is the only thing that can make it fail now.
  tokenless.erase("token");
  EXPECT_FALSE(parse_page_call(tokenless.dump(), token));
}

TEST(PageApiTest, RepliesAreValuesOrErrorTexts) {
  // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, so the
  // reply stays valid JSON and still reaches the page.
  EXPECT_EQ(page_error("bad \xff byte"), "{\"ok\":false,\"error\":\"bad \xEF\xBF\xBD byte\"}");
  EXPECT_EQ(page_reply("x", CommandReply("[1,2]")), R"({"ok":true,"value":[1,2]})");
  EXPECT_EQ(page_reply("x", CommandReply(std::unexpected("App is locked"))),
            R"({"ok":false,"error":"App is locked"})");
  // No reply at all means that no such command exists, while an unexpected value means that the
  // command ran into an error.
  EXPECT_EQ(page_reply("nope", std::nullopt), R"({"ok":false,"error":"Command nope not found"})");
}

}  // namespace
}  // namespace vesk
