/*
 * Checks the shell's decisions without a real window: which messages are answered, what may be
 * loaded, granted or downloaded, and which headers pages get. Each test builds a World, in which a
 * ShellCore talks to a FakeBackend that supplies the page address and records what is sent to the
 * page. Messages enter through on_message, which refuses them, answers at once or hands back a
 * command to run; worker results come back through deliver and end up in the backend's lists.
 * Tests change the backend's address to put another page in the window.
 */
#include "shell/shell_core.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/page_api.h"

namespace vesk {
namespace {

// The window as the core sees it: a page address, and what the core sent to it.
struct FakeBackend final : ShellBackend {
  // The core asks for this address when it decides, so assigning to it is enough to simulate a
  // move to another page.
  std::string uri = "vesk://app/index.html";
  std::vector<std::string> scripts;
  std::vector<std::pair<std::uint64_t, std::string>> replies;

  std::string page_uri() const override { return uri; }
  void run_script(const std::string& script) override { scripts.push_back(script); }
  void reply(std::uint64_t request, const std::string& json) override {
    replies.emplace_back(request, json);
  }
};

const std::string kIndex = "<!doctype html><p>hi</p>";

HostConfig test_config() {
  // Static, so that the compressed bytes outlive every HostConfig whose asset table is built from
  // them. kIndex stands above and is ready by the time a test calls this.
  static const std::string index_brotli = brotli_compress(kIndex);
  static const EmbeddedFile files[] = {{"/index.html", index_brotli, kIndex.size()}};
  HostConfig config;
  config.policy = {
      {"default-src", {"'self'"}},
      {"frame-src", {"https://lab.test", "https://*.wild.test", "http://127.0.0.1:*"}}};
  // The policy above has no script-src, so this hash must not appear in the header expected by the
  // last test.
  config.script_hashes = {"'sha256-abc'"};
  config.permission_windows = {"main"};
  // emit is granted although the shell has no such command, which lets a test tell a missing grant
  // from a missing command.
  config.grants = {{"event", {"listen", "unlisten", "emit"}}};
  config.assets = AssetTable(files);
  return config;
}

// The body is a run of JSON members without the outer braces, which are added here together with
// the token.
std::string call(std::string_view token, std::string body) {
  return R"({"token":")" + std::string(token) + R"(",)" + body + "}";
}

struct World {
  // The core is built from the two members above it, so it must stay last. Its text arguments are
  // the token, the development address, empty here, and one more origin that frames may show.
  HostConfig config = test_config();
  FakeBackend backend;
  ShellCore core{config, backend, "t0ken", "", "https://probe.test"};
};

TEST(ShellCoreTest, CallsAreAnsweredByWhereTheyComeFrom) {
  struct Case {
    const char* name;
    std::string uri;
    std::optional<std::string> message;
    MessageAnswer::Kind kind;
    std::string text;
  };
  // A message from a foreign page, without a text or with a wrong token is refused outright. Once
  // the page and the token are right, a failure is sent as an ordinary error reply, so the page's
  // promise is rejected with a text it can show.
  const std::string own_page_only = "Calls are accepted only from the app's own page";
  const std::vector<Case> cases = {
      {"another origin, right token", "https://evil.test/",
       call("t0ken", R"("kind":"invoke","cmd":"list_chats")"), MessageAnswer::Kind::Refuse,
       own_page_only},
      {"no page yet", "", call("t0ken", R"("kind":"invoke","cmd":"list_chats")"),
       MessageAnswer::Kind::Refuse, own_page_only},
      {"not a string", "vesk://app/index.html", std::nullopt, MessageAnswer::Kind::Refuse,
       own_page_only},
      {"wrong token", "vesk://app/index.html", call("t0keN", R"("kind":"invoke","cmd":"x")"),
       MessageAnswer::Kind::Refuse, own_page_only},
      {"unknown kind", "vesk://app/index.html", call("t0ken", R"("kind":"poke")"),
       MessageAnswer::Kind::Reply, page_error("Malformed call")},
      {"plugin without a command", "vesk://app/index.html",
       call("t0ken", R"("kind":"invoke","cmd":"plugin:event")"), MessageAnswer::Kind::Reply,
       page_reply("plugin:event", std::nullopt)},
      {"plugin not granted", "vesk://app/index.html",
       call("t0ken", R"("kind":"invoke","cmd":"plugin:window|close")"), MessageAnswer::Kind::Reply,
       page_error("window.close not allowed on window main")},
      {"granted but not built", "vesk://app/index.html",
       call("t0ken", R"("kind":"invoke","cmd":"plugin:event|emit")"), MessageAnswer::Kind::Reply,
       page_error("event.emit is not available in this shell")},
  };
  for (const auto& c : cases) {
    World w;
    w.backend.uri = c.uri;
    // A null pointer stands for a message that was not a string.
    auto answer = w.core.on_message(c.message ? &*c.message : nullptr);
    EXPECT_EQ(answer.kind, c.kind) << c.name;
    EXPECT_EQ(answer.text, c.text) << c.name;
  }
}

TEST(ShellCoreTest, CommandsGoToTheWorkerWithFreshRequestIds) {
  World w;
  auto first = call("t0ken", R"("kind":"invoke","cmd":"list_chats","args":{"limit":2})");
  auto second = call("t0ken", R"("kind":"invoke","cmd":"get_chat")");
  auto a = w.core.on_message(&first);
  auto b = w.core.on_message(&second);
  ASSERT_EQ(a.kind, MessageAnswer::Kind::Run);
  ASSERT_EQ(b.kind, MessageAnswer::Kind::Run);
  EXPECT_EQ(a.cmd, "list_chats");
  EXPECT_EQ(a.args, Json::parse(R"({"limit":2})"));
  EXPECT_EQ(b.args, Json::object());
  // The id is what ties a worker's later reply to its call. Two open calls with the same id could
  // not be told apart.
  EXPECT_NE(a.request, b.request);

  w.core.deliver({WorkerOutput::Kind::Reply, a.request, "", R"({"ok":true,"value":[]})"});
  ASSERT_EQ(w.backend.replies.size(), 1u);
  EXPECT_EQ(w.backend.replies[0].first, a.request);
  EXPECT_EQ(w.backend.replies[0].second, R"({"ok":true,"value":[]})");
}

TEST(ShellCoreTest, EventsReachThePageOnlyWhileSomeoneListens) {
  World w;
  auto listen = call("t0ken", R"("kind":"listen","event":"chat:new")");
  auto answer = w.core.on_message(&listen);
  ASSERT_EQ(answer.kind, MessageAnswer::Kind::Reply);
  // The value in the reply to listen is the listener's id, which the page must send back to
  // unlisten.
  auto id = Json::parse(answer.text)["value"].get<std::uint64_t>();

  w.core.deliver({WorkerOutput::Kind::Event, 1, "other", "{}"});
  EXPECT_TRUE(w.backend.scripts.empty());
  w.core.deliver({WorkerOutput::Kind::Event, 1, "chat:new", R"({"id":"c1"})"});
  ASSERT_EQ(w.backend.scripts.size(), 1u);
  EXPECT_EQ(w.backend.scripts[0], event_script("t0ken", "chat:new", R"({"id":"c1"})"));

  // An unlisten naming another event keeps the listener.
  auto wrong = call("t0ken", R"("kind":"unlisten","event":"other","id":)" + std::to_string(id));
  w.core.on_message(&wrong);
  w.core.deliver({WorkerOutput::Kind::Event, 1, "chat:new", "{}"});
  // One script from the first chat:new and one from this, so the listener survived. An unlisten
  // must match both the id and the event name.
  EXPECT_EQ(w.backend.scripts.size(), 2u);

  auto unlisten =
      call("t0ken", R"("kind":"unlisten","event":"chat:new","id":)" + std::to_string(id));
  EXPECT_EQ(w.core.on_message(&unlisten).text, R"({"ok":true,"value":null})");
  w.core.deliver({WorkerOutput::Kind::Event, 1, "chat:new", "{}"});
  // Still two: after the matching unlisten the event is dropped.
  EXPECT_EQ(w.backend.scripts.size(), 2u);
}

TEST(ShellCoreTest, TheWindowStaysOnOurPagesAndFramesOnFrameSource) {
  // The first flag covers a load anywhere, frames included; the second covers the window itself. A
  // frame source such as lab.test may therefore be loaded but must not replace the app's page.
  struct Case {
    const char* uri;
    bool navigate;
    bool window;
  };
  // A source without a port allows only the scheme's default one, so :443 passes and :8443 fails.
  // *.wild.test needs at least one label in front and ignores letter case, so wild.test itself
  // fails. A port of * takes any port or none. An address with a user name is refused even when
  // its host is listed.
  const Case cases[] = {
      {"vesk://app/index.html", true, true},
      {"vesk://app/", true, true},
      {"vesk://apps/index.html", false, false},
      {"about:blank", true, true},
      {"about:srcdoc", true, true},
      {"https://lab.test", true, false},
      {"https://lab.test/call?room=1", true, false},
      {"https://lab.test.evil.test/", false, false},
      {"https://lab.test:443/x", true, false},
      {"https://lab.test:8443/", false, false},
      {"http://lab.test/", false, false},
      {"https://user@lab.test/", false, false},
      {"https://a.wild.test/", true, false},
      {"https://A.b.Wild.test:443/", true, false},
      {"https://wild.test/", false, false},
      {"https://a.wild.test:8443/", false, false},
      {"http://127.0.0.1:8787/call-lab?room=r", true, false},
      {"http://127.0.0.1/", true, false},
      {"http://127.0.0.2:8787/", false, false},
      {"https://127.0.0.1:8787/", false, false},
      {"https://probe.test/page", true, false},
      {"https://evil.test/", false, false},
      {"http://localhost:5173/", false, false},
  };
  World w;
  for (const auto& c : cases) {
    EXPECT_EQ(w.core.may_navigate(c.uri), c.navigate) << c.uri;
    EXPECT_EQ(w.core.may_show_in_window(c.uri), c.window) << c.uri;
  }
  EXPECT_FALSE(w.core.may_open_window());

  FakeBackend backend;
  // The same configuration, but with a development address and no extra origin. probe.test is now
  // refused, which shows that it came from the constructor and not from the policy.
  ShellCore dev(w.config, backend, "t", "http://localhost:5173/", "");
  EXPECT_TRUE(dev.may_show_in_window("http://localhost:5173/index.html"));
  EXPECT_FALSE(dev.may_navigate("https://probe.test/page"));
  EXPECT_EQ(dev.start_page(), "http://localhost:5173/");
  EXPECT_EQ(w.core.start_page(), "vesk://app/index.html");
}

TEST(ShellCoreTest, PermissionsOnlyForOurOwnPage) {
  World w;
  EXPECT_TRUE(w.core.may_grant(Permission::Media));
  EXPECT_TRUE(w.core.may_grant(Permission::Clipboard));
  EXPECT_TRUE(w.core.may_grant(Permission::Notification));
  EXPECT_FALSE(w.core.may_grant(Permission::Other));
  // The same requests fail once another page is shown, even one that frame-src lists.
  w.backend.uri = "https://lab.test/";
  EXPECT_FALSE(w.core.may_grant(Permission::Media));
  EXPECT_FALSE(w.core.may_grant(Permission::Clipboard));
  EXPECT_FALSE(w.core.may_grant(Permission::Notification));
}

TEST(ShellCoreTest, OnlyOurPageDownloadsAndOnlyWhatItHoldsItself) {
  World w;
  // Both kinds hold data the page made itself, and the blob address names our own origin. Network,
  // file and even vesk addresses are refused below.
  for (const char* uri : {"data:image/png;base64,AAAA", "blob:vesk://app/6f1c9a2e"})
    EXPECT_TRUE(w.core.may_download(uri)) << uri;
  for (const char* uri :
       {"https://lab.test/file.zip", "file:///etc/passwd", "vesk://app/index.html"})
    EXPECT_FALSE(w.core.may_download(uri)) << uri;
  // The address now belongs to a foreign page, so even a data address, which passed above, is
  // refused.
  w.backend.uri = "https://lab.test/";
  EXPECT_FALSE(w.core.may_download("data:text/plain,x"));
}

TEST(ShellCoreTest, SchemeAnswersCarryTheTypeAndThePolicy) {
  World w;
  // probe.test closes the frame-src list although test_config does not name it: the core adds its
  // last constructor argument there.
  EXPECT_EQ(w.core.policy(),
            "default-src 'self'; frame-src https://lab.test https://*.wild.test "
            "http://127.0.0.1:* https://probe.test");
  auto found = w.core.serve("/index.html");
  EXPECT_EQ(found.asset.status, 200);
  EXPECT_EQ(found.asset.body, kIndex);
  // Paths are matched exactly, so a closing slash is enough to miss the file.
  auto missing = w.core.serve("/index.html/");
  EXPECT_EQ(missing.asset.status, 404);
  // The 404 answer must carry the same two headers, so that the policy also applies to what is
  // shown for a missing file.
  for (const auto* answer : {&found, &missing}) {
    ASSERT_EQ(answer->headers.size(), 2u);
    EXPECT_EQ(answer->headers[0].first, "Content-Type");
    EXPECT_EQ(answer->headers[0].second, answer->asset.mime_type);
    EXPECT_EQ(answer->headers[1],
              std::make_pair(std::string("Content-Security-Policy"), w.core.policy()));
  }
  // Only the first nine characters are compared, which leaves room for a charset after the type.
  EXPECT_EQ(found.headers[0].second.substr(0, 9), "text/html");
}

}  // namespace
}  // namespace vesk
