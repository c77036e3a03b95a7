// The whole app under a virtual display: the real executable, and the test driver that runs
// the app's own start-up and shell with a script in the embedded page.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "base/json.h"
#include "shell/asset_table.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using vesk::testing::LoopbackServer;
using vesk::testing::ProcessOutput;
using vesk::testing::run_program;
using vesk::testing::TempHome;

// Key order of the page's objects is not part of what is checked.
bool same(const Json& a, const Json& b) {
  return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

// What a windowed process of ours needs from the test's session, and nothing else.
std::map<std::string, std::string> app_env(const TempHome& home) {
  std::map<std::string, std::string> env{
      {"HOME", home.path().string()}, {"PATH", "/usr/bin:/bin"}, {"NO_AT_BRIDGE", "1"}};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
    if (const char* v = std::getenv(name)) env[name] = v;
  return env;
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test.sh gives one)";
  }

  // Runs `script` in the page of the test driver; returns the driver's one line.
  Json probe(const TempHome& home, const std::string& script, const std::string& frame = "",
             const std::map<std::string, std::string>& extra_env = {}) {
    std::vector<std::string> argv{VESK_APP_PROBE_PATH, "120"};
    if (!frame.empty()) argv.push_back(frame);
    auto env = app_env(home);
    for (const auto& [k, v] : extra_env) env[k] = v;
    last_ = run_program(argv, env, script);
    auto lines = last_.lines();
    EXPECT_FALSE(lines.empty()) << "exit " << last_.exit_code << ": " << last_.err;
    if (lines.empty()) return Json::object();
    Json line = Json::parse(lines.back(), nullptr, false);
    EXPECT_TRUE(line.is_object() && line.value("resolved", false)) << lines.back() << "\n"
                                                                   << last_.err;
    return line.is_object() ? line.value("result", Json()) : Json();
  }

  ProcessOutput last_;
};

TEST_F(AppTest, RealExecutableOpensItsCentredWindowAndClosesOnRequest) {
  TempHome home;
  auto env = app_env(home);
  std::vector<std::string> env_text;
  for (const auto& [k, v] : env) env_text.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = VESK_APP_PATH;
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The window of our process, by its title and its pid, as the X server sees it: other
  // tests' windows of the same title may share the display.
  std::smatch found;
  std::string tree;
  std::regex window_line(
      R"re((0x[0-9a-f]+) "VESK": \("app\.vesk\.desktop" "App\.vesk\.desktop"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+))re");
  const std::string own_pid = "_NET_WM_PID(CARDINAL) = " + std::to_string(pid);
  for (int i = 0; i < 100; ++i) {
    tree = run_program({"/usr/bin/xwininfo", "-root", "-tree"}, env, "").out;
    bool any = false;
    for (std::sregex_iterator it(tree.begin(), tree.end(), window_line), end; it != end; ++it) {
      if ((*it)[2] != "1180") continue;
      auto owner = run_program({"/usr/bin/xprop", "-id", (*it)[1], "_NET_WM_PID"}, env, "").out;
      if (owner.find(own_pid) == std::string::npos) continue;
      found = *it;
      any = true;
    }
    if (any) break;
    std::this_thread::sleep_for(200ms);
  }
  ASSERT_FALSE(found.empty()) << tree;
  EXPECT_EQ(found[3], "780");
  std::string info;
  for (int i = 0; i < 100; ++i) {
    info = run_program({"/usr/bin/xwininfo", "-id", found[1]}, env, "").out;
    if (info.find("IsViewable") != std::string::npos) break;
    std::this_thread::sleep_for(100ms);
  }
  auto number = [&](const std::string& text, const char* label) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(std::string(label) + R"(:\s+(-?\d+))"))) return -1;
    return std::stoi(m[1]);
  };
  auto screen = run_program({"/usr/bin/xwininfo", "-root"}, env, "").out;
  EXPECT_EQ(number(info, "Absolute upper-left X"), (number(screen, "Width") - 1180) / 2) << info;
  EXPECT_EQ(number(info, "Absolute upper-left Y"), (number(screen, "Height") - 780) / 2) << info;
  auto hints =
      run_program({"/usr/bin/xprop", "-id", found[1], "WM_NORMAL_HINTS", "_NET_WM_ICON"}, env, "")
          .out;
  EXPECT_NE(hints.find("minimum size: 840 by 560"), std::string::npos) << hints;
  EXPECT_NE(hints.find("Icon (32 x 32)"), std::string::npos) << hints.substr(0, 400);

  // Web storage has a private folder of its own, outside the data directory.
  auto web = home.path() / ".local/share/vesk/webview";
  struct stat st;
  for (int i = 0; i < 100 && ::stat(web.c_str(), &st) != 0; ++i) std::this_thread::sleep_for(100ms);
  ASSERT_EQ(::stat(web.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = -1;
  for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
    std::this_thread::sleep_for(100ms);
  if (!WIFEXITED(status)) {
    ::kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "the app did not close on SIGTERM";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(AppTest, RealExecutableWithoutHomeExitsWith101) {
  TempHome home;
  auto env = app_env(home);
  env.erase("HOME");
  auto out = run_program({VESK_APP_PATH}, env, "");
  EXPECT_EQ(out.exit_code, 101);
  EXPECT_NE(
      out.err.find("failed to initialize application state: Unable to resolve home directory"),
      std::string::npos)
      << out.err;
}

TEST_F(AppTest, PageCallsCommandsThroughThePageApi) {
  TempHome home;
  auto r = probe(home, R"JS(
    const shell = window.__VESK_SHELL__;
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: e, type: typeof e }));
    const out = {
      inDesktop: shell.inDesktop,
      frozen: Object.isFrozen(shell),
      secure: window.isSecureContext,
      subtle: typeof crypto.subtle.digest,
      uuid: typeof crypto.randomUUID,
      title: document.title,
      href: location.href,
    };
    // The front end has rendered into its root.
    for (let i = 0; i < 50 && !document.getElementById('root').childElementCount; i++)
      await new Promise((r) => setTimeout(r, 100));
    out.rendered = document.getElementById('root').childElementCount > 0;
    out.status = await settle(shell.invoke('app_status'));
    out.locked = await settle(shell.invoke('list_chats', {}));
    out.badArgs = await settle(shell.invoke('list_messages', {}));
    out.rawArgs = await settle(shell.invoke('set_online_mode', 'true'));
    out.unknown = [];
    for (const name of ['nope', 'App_status', 'app_status ', 'appStatus', ''])
      out.unknown.push(await settle(shell.invoke(name)));
    out.shellCmd = await settle(shell.invoke('plugin:window|set_title', { title: 'x' }));
    out.shellGranted = await settle(shell.invoke('plugin:notification|notify', {}));
    const unlisten = await shell.listen('vesk://agent-stream', () => {});
    out.unlisten = await settle(unlisten());
    out.badEvent = await settle(shell.listen('no spaces', () => {}));
    // Several calls at once: each gets its own answer.
    out.parallel = await Promise.all(['a', 'b', 'c'].map((n) => settle(shell.invoke(n))));
    return out;
  )JS");
  EXPECT_EQ(r["inDesktop"], true);
  EXPECT_EQ(r["frozen"], true);
  EXPECT_EQ(r["secure"], true);
  EXPECT_EQ(r["subtle"], "function");
  EXPECT_EQ(r["uuid"], "function");
  EXPECT_EQ(r["title"], "VESK");
  EXPECT_EQ(r["href"], "vesk://app/index.html");
  EXPECT_EQ(r["rendered"], true);
  // A fresh start: locked, offline.
  ASSERT_TRUE(r["status"].contains("ok")) << r["status"].dump();
  EXPECT_EQ(r["status"]["ok"]["locked"], true) << r["status"].dump();
  // Errors reject with the plain text.
  EXPECT_TRUE(same(r["locked"], {{"err", "App is locked"}, {"type", "string"}})) << r["locked"];
  EXPECT_EQ(r["badArgs"]["type"], "string");
  EXPECT_NE(r["badArgs"]["err"].get<std::string>().find("chatId"), std::string::npos);
  EXPECT_NE(r["rawArgs"]["err"].get<std::string>().find("onlineMode"), std::string::npos);
  std::vector<std::string> names{"nope", "App_status", "app_status ", "appStatus", ""};
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_TRUE(
        same(r["unknown"][i], {{"err", "Command " + names[i] + " not found"}, {"type", "string"}}))
        << r["unknown"][i];
  EXPECT_EQ(r["shellCmd"]["err"], "window.set_title not allowed on window main");
  EXPECT_EQ(r["shellGranted"]["err"], "notification.notify is not available in this shell");
  EXPECT_EQ(r["unlisten"], Json::object());  // resolved with undefined
  EXPECT_EQ(r["badEvent"]["type"], "string");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(r["parallel"][i]["err"], std::string("Command ") + "abc"[i] + " not found");
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(AppTest, PageIsServedUnderItsPolicyAndCannotLeaveOrReachOutside) {
  TempHome home;
  auto r = probe(home, R"JS(
    const out = {};
    const page = await fetch('/index.html');
    out.policy = page.headers.get('content-security-policy');
    out.type = page.headers.get('content-type');
    out.missing = (await fetch('/assets/no-such-file.js')).status;
    out.root = (await fetch('/')).status;
    // No traffic leaves: the policy refuses before any request, and the address is loopback.
    out.outside = await fetch('https://127.0.0.1:9/').then(() => 'fetched', (e) => 'refused');
    out.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => out.violations.push(e.violatedDirective));
    const img = new Image();
    out.dataImage = await new Promise((resolve) => {
      img.onload = () => resolve('loaded');
      img.onerror = () => resolve('refused');
      img.src = 'data:image/gif;base64,R0lGODlhAQABAAAAACH5BAEKAAEALAAAAAABAAEAAAICTAEAOw==';
    });
    location.href = 'https://127.0.0.1:9/elsewhere';
    window.open('https://127.0.0.1:9/popup');
    await new Promise((r) => setTimeout(r, 700));
    out.href = location.href;
    return out;
  )JS");
  std::string policy = r.value("policy", "");
  std::vector<std::string> order;
  std::regex directive(R"((?:^|; )([a-z-]+) )");
  for (std::sregex_iterator it(policy.begin(), policy.end(), directive), end; it != end; ++it)
    order.push_back((*it)[1]);
  EXPECT_EQ(order, (std::vector<std::string>{"default-src", "connect-src", "img-src", "style-src",
                                             "script-src", "frame-src", "media-src"}))
      << policy;
  // Every embedded script's hash is in script-src.
  std::filesystem::path dist = std::string(VESK_EMBED_DIR);
  int scripts = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dist)) {
    if (e.path().extension() != ".js") continue;
    ++scripts;
    EXPECT_NE(policy.find(script_hash(read_file(e.path()))), std::string::npos) << e.path();
  }
  if (std::filesystem::exists(dist / "assets")) {
    EXPECT_GT(scripts, 0);
  }
  EXPECT_EQ(r["type"], "text/html");
  EXPECT_EQ(r["missing"], 404);
  EXPECT_EQ(r["root"], 404);
  EXPECT_EQ(r["outside"], "refused");
  EXPECT_EQ(r["dataImage"], "loaded");
  EXPECT_EQ(r["href"], "vesk://app/index.html");
}

TEST_F(AppTest, FrameOfAnotherOriginHasNoWorkingInvoke) {
  TempHome home;
  LoopbackServer lab;
  std::atomic<int> requests{0};
  lab.server.Get("/call-lab", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(R"HTML(<!doctype html><script>
      const report = (m) => parent.postMessage(m, '*');
      const out = { shell: typeof window.__VESK_SHELL__ };
      try { out.parentShell = typeof parent.__VESK_SHELL__; } catch (e) { out.parentShell = 'blocked'; }
      const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.vesk;
      out.handler = !!h;
      const attempt = (msg) => h.postMessage(msg).then((v) => 'resolved ' + v, (e) => 'rejected');
      (async () => {
        if (h) {
          out.guessed = await attempt(JSON.stringify({ token: 'a'.repeat(64), kind: 'invoke', cmd: 'app_status' }));
          out.noToken = await attempt(JSON.stringify({ kind: 'invoke', cmd: 'app_status' }));
          out.listen = await attempt(JSON.stringify({ kind: 'listen', event: 'vesk://agent-stream' }));
        }
        report(out);
      })();
    </script>)HTML",
                    "text/html");
  });
  lab.start();
  auto r = probe(home,
                 R"JS(
    const frame = document.createElement('iframe');
    const answer = new Promise((resolve) => {
      window.addEventListener('message', (e) => resolve({ origin: e.origin, data: e.data }));
      setTimeout(() => resolve('no answer from the frame'), 15000);
    });
    frame.src = ')JS" +
                     lab.url() +
                     R"JS(/call-lab';
    document.body.appendChild(frame);
    const out = await answer;
    // The page itself still works.
    out.top = await window.__VESK_SHELL__.invoke('app_status').then(() => 'works', (e) => e);
    return out;
  )JS",
                 lab.url());
  EXPECT_EQ(requests.load(), 1);
  EXPECT_EQ(r["origin"], lab.url());
  const Json& d = r["data"];
  EXPECT_EQ(d["shell"], "undefined");
  EXPECT_EQ(d["parentShell"], "blocked");
  // The handler is visible in every frame; without the token nothing runs.
  if (d.value("handler", false)) {
    EXPECT_EQ(d["guessed"], "rejected");
    EXPECT_EQ(d["noToken"], "rejected");
    EXPECT_EQ(d["listen"], "rejected");
  }
  EXPECT_EQ(r["top"], "works");
}

// Voice memos play their recordings from blob: addresses, and the timer notifies.
TEST_F(AppTest, PageHasNotificationsAndPlaysBlobAudioUnderItsPolicy) {
  TempHome home;
  auto r = probe(home, R"JS(
    const out = { violations: [] };
    document.addEventListener('securitypolicyviolation', (e) => out.violations.push(e.violatedDirective));
    out.permission = Notification.permission;
    out.requested = await Notification.requestPermission();
    // A quarter second of a 440 Hz tone as 16-bit mono WAV, made in the page.
    const rate = 8000, samples = 2000;
    const bytes = new DataView(new ArrayBuffer(44 + samples * 2));
    const text = (at, s) => [...s].forEach((c, i) => bytes.setUint8(at + i, c.charCodeAt(0)));
    text(0, 'RIFF'); bytes.setUint32(4, 36 + samples * 2, true); text(8, 'WAVEfmt ');
    bytes.setUint32(16, 16, true); bytes.setUint16(20, 1, true); bytes.setUint16(22, 1, true);
    bytes.setUint32(24, rate, true); bytes.setUint32(28, rate * 2, true);
    bytes.setUint16(32, 2, true); bytes.setUint16(34, 16, true);
    text(36, 'data'); bytes.setUint32(40, samples * 2, true);
    for (let i = 0; i < samples; i++)
      bytes.setInt16(44 + i * 2, Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), true);
    const url = URL.createObjectURL(new Blob([bytes.buffer], { type: 'audio/wav' }));
    // No click starts this playback, so it runs muted, as the web view lets a page without a
    // gesture play; a memo's play button is a click.
    const audio = new Audio();
    audio.muted = true;
    const settled = new Promise((resolve) => {
      audio.onended = () => resolve('ended');
      audio.onerror = () => resolve('error ' + (audio.error && audio.error.code));
      setTimeout(() => resolve('timeout at ' + audio.currentTime), 50000);
    });
    audio.src = url;
    out.play = await audio.play().then(() => 'playing', (e) => 'refused: ' + e.name);
    out.end = await settled;
    out.duration = audio.duration;
    out.violations = out.violations.filter((d) => d === 'media-src' || d === 'default-src');
    return out;
  )JS");
  EXPECT_EQ(r["permission"], "granted");
  EXPECT_EQ(r["requested"], "granted");
  EXPECT_EQ(r["play"], "playing");
  EXPECT_EQ(r["end"], "ended");
  EXPECT_NEAR(r["duration"].is_number() ? r["duration"].get<double>() : 0.0, 0.25, 0.01);
  EXPECT_EQ(r["violations"], Json::array());
}

// A screenshot's "save": a data: download of our page lands in the download folder, beside
// an existing file of that name rather than over it.
TEST_F(AppTest, PageDownloadOfADataAddressIsSavedInTheDownloadFolder) {
  TempHome home;
  auto downloads = home.path() / "Downloads";
  std::filesystem::create_directories(downloads);
  { std::ofstream(downloads / "screenshot-1.png") << "older"; }
  LoopbackServer watcher;
  // The page asks until the file is there, so the window stays open while WebKit writes it.
  watcher.server.Get("/saved", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
    std::error_code ec;
    bool done = std::filesystem::file_size(downloads / "screenshot-1 (1).png", ec) == 68 && !ec;
    res.set_content(done ? "yes" : "no", "text/plain");
  });
  watcher.start();
  auto r = probe(home, R"JS(
    const a = document.createElement('a');
    a.href = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';
    a.download = 'screenshot-1.png';
    document.body.appendChild(a);
    a.click();
    for (let i = 0; i < 150; i++) {
      const answer = await fetch(')JS" +
                           watcher.url() + R"JS(/saved').then((x) => x.text(), () => 'no');
      if (answer === 'yes') return { saved: true, href: location.href };
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    return { saved: false, href: location.href };
  )JS");
  EXPECT_EQ(r["saved"], true);
  EXPECT_EQ(r["href"], "vesk://app/index.html");
  std::ifstream older(downloads / "screenshot-1.png");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(older), {}), "older");
}

TEST_F(AppTest, LocalStorageSurvivesARestart) {
  TempHome home;
  EXPECT_EQ(probe(home, "localStorage.setItem('vesk-restart-check', 'kept'); return 'set';"),
            "set");
  EXPECT_EQ(probe(home, "return localStorage.getItem('vesk-restart-check');"), "kept");
  // A different home starts empty.
  TempHome other;
  EXPECT_EQ(probe(other, "return localStorage.getItem('vesk-restart-check');"), nullptr);
}

// The type tokens keep only the families this web view has a font for: the web view asks the
// system again for every missing name at each size and weight it draws. Text in each kept
// stack measures as in the stack as written.
TEST_F(AppTest, FontTokensKeepWhatTheWebViewDrawsWith) {
  TempHome home;
  auto r = probe(home, R"JS(
    await document.fonts.ready;
    const written = {};
    for (const sheet of document.styleSheets)
      for (const rule of sheet.cssRules)
        if (rule.selectorText === ':root')
          for (const t of ['--vk-font-body', '--vk-font-display', '--vk-font-mono'])
            written[t] ??= rule.style.getPropertyValue(t).trim() || undefined;
    const now = getComputedStyle(document.documentElement);
    const c = document.createElement('canvas').getContext('2d');
    const width = (font) => { c.font = font; return c.measureText('Hub 0123456789 ÀÉÎ wallet.qiv').width; };
    const out = {};
    for (const [t, stack] of Object.entries(written)) {
      const kept = now.getPropertyValue(t).trim();
      const differ = [];
      for (const weight of [400, 700]) for (const size of [10, 13, 16, 24])
        if (width(`${weight} ${size}px ${stack}`) !== width(`${weight} ${size}px ${kept}`)) differ.push(`${weight} ${size}px`);
      out[t] = { shorter: kept.split(',').length < stack.split(',').length, differ };
    }
    return out;
  )JS");
  ASSERT_TRUE(r.is_object()) << r.dump();
  for (const char* token : {"--vk-font-body", "--vk-font-display", "--vk-font-mono"}) {
    ASSERT_TRUE(r.contains(token)) << r.dump();
    EXPECT_TRUE(r[token]["shorter"].get<bool>()) << token << ": " << r.dump();
    EXPECT_EQ(r[token]["differ"], Json::array()) << token;
  }
}

// Helpers for scripts that use the front end as a person would: wait for an element, click,
// type into a field React owns, press keys.
constexpr const char* kPageHelpers = R"JS(
    const until = async (find, what) => {
      for (let i = 0; i < 300; i++) {
        const el = find();
        if (el) return el;
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error('never appeared: ' + what);
    };
    const button = (text) => until(() => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === text && !b.disabled), text);
    const fill = (input, value) => {
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    };
    const press = (key) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ err: String(e) }));
)JS";

TEST_F(AppTest, ARestartAsksForThePinBeforeShowingAnythingAndThePinUnlocksTheBackEnd) {
  TempHome home;
  auto signed_up = probe(home, std::string(kPageHelpers) + R"JS(
    (await button('Get Started')).click();
    fill(await until(() => document.querySelector('input[placeholder="e.g. Nightjar"]'), 'name'), 'Ada');
    (await button('Continue')).click();
    await until(() => document.querySelector('[data-step="pin"] .vk-keypad'), 'pin step');
    for (const k of [...'2580', 'Enter']) press(k);
    await until(() => document.querySelector('[data-step="confirm"] .vk-keypad'), 'confirm step');
    for (const k of [...'2580', 'Enter']) press(k);
    (await button('Skip for Now')).click();
    await until(() => document.querySelector('.vk-rail'), 'main layout');
    window.dispatchEvent(new Event('pagehide'));
    return { agents: await settle(window.__VESK_SHELL__.invoke('list_agents')) };
  )JS");
  ASSERT_TRUE(signed_up["agents"].contains("ok")) << signed_up.dump();

  auto restarted = probe(home, std::string(kPageHelpers) + R"JS(
    await until(() => document.querySelector('[data-testid="login-screen"]'), 'login screen');
    const out = { rail: !!document.querySelector('.vk-rail') };
    out.lockedBefore = await settle(window.__VESK_SHELL__.invoke('list_agents'));
    for (const k of '2580') press(k);
    press('Enter');
    await until(() => document.querySelector('.vk-rail'), 'main layout after the PIN');
    out.agents = await settle(window.__VESK_SHELL__.invoke('list_agents'));
    return out;
  )JS");
  EXPECT_EQ(restarted["rail"], false);
  EXPECT_EQ(restarted["lockedBefore"], Json({{"err", "App is locked"}}));
  ASSERT_TRUE(restarted["agents"].contains("ok")) << restarted.dump();
  EXPECT_TRUE(restarted["agents"]["ok"].is_array());
  EXPECT_FALSE(restarted["agents"]["ok"].empty());
}

TEST_F(AppTest, StreamingRunReachesThePageChunkByChunk) {
  TempHome home;
  // The fake LLM server holds its reply after the first line until the page has seen that
  // chunk (the page says so with a request of its own).
  LoopbackServer llm;
  std::mutex mutex;
  std::condition_variable told;
  bool page_saw_first = false;
  bool held_in_vain = false;
  auto line = [](const std::string& text, bool done) {
    return Json{{"model", "llama"}, {"response", text}, {"done", done}}.dump() + "\n";
  };
  llm.server.Get("/api/tags", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"models":[{"name":"llama"}]})", "application/json");
  });
  llm.server.Get("/seen", [&](const httplib::Request&, httplib::Response& res) {
    {
      std::lock_guard hold(mutex);
      page_saw_first = true;
    }
    told.notify_all();
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_content("ok", "text/plain");
  });
  llm.server.Post("/api/generate", [&](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/x-ndjson", [&](std::size_t,
                                                                 httplib::DataSink& sink) {
      std::string first = line("Hello", false);
      sink.write(first.data(), first.size());
      {
        std::unique_lock hold(mutex);
        if (!told.wait_for(hold, std::chrono::seconds(30), [&] { return page_saw_first; }))
          held_in_vain = true;
      }
      for (const auto& rest : {line(" from", false), line(" the stream", false), line("", true)})
        sink.write(rest.data(), rest.size());
      sink.done();
      return true;
    });
  });
  llm.start();
  // Failing fakes first on the path: no real npx or openclaw may run.
  vesk::testing::FakeBin fakes;
  fakes.add("npx", "exit 1");
  fakes.add("openclaw", "exit 1");

  auto r = probe(home,
                 R"JS(
    const shell = window.__VESK_SHELL__;
    await shell.invoke('bootstrap_app', { username: 'u', pin: '1234', deviceName: 'd' });
    const chunks = [];
    let replied = false;
    const early = [];
    const unlisten = await shell.listen('vesk://agent-stream', (e) => {
      const p = e.payload;
      if (!p || p.streamId !== 'page-1') return;
      if (p.chunk !== '') {
        chunks.push(p.chunk);
        if (chunks.length === 1) fetch(')JS" +
                     llm.url() + R"JS(/seen', { mode: 'no-cors' });
      }
      if (!replied) early.push(p.done);
    });
    const result = await shell.invoke('run_orchestrated_agent_stream', {
      streamId: 'page-1', chatId: 'chat-1', agent: 'main', input: 'say hello',
      profile: 'llama', retries: 0, timeoutMs: 90000,
    });
    replied = true;
    await unlisten();
    return { chunks, early, status: result.status, stdout: result.stdout };
  )JS",
                 "",
                 {{"OLLAMA_BASE_URL", llm.url()},
                  {"NO_PROXY", "127.0.0.1,localhost"},
                  {"no_proxy", "127.0.0.1,localhost"},
                  {"PATH", fakes.dir().string() + ":/usr/bin:/bin"}});
  EXPECT_FALSE(held_in_vain);
  EXPECT_EQ(r["status"], "completed") << r.dump();
  EXPECT_EQ(r["chunks"], Json::array({"Hello", " from", " the stream"})) << r.dump();
  EXPECT_EQ(r["stdout"], "Hello from the stream");
  // Every event, the last one too, came before the reply.
  EXPECT_EQ(r["early"], Json::array({false, false, false, true})) << r.dump();
}

TEST_F(AppTest, TheWindowHasNoPeerConnectionSoTheCallButtonsAreOffWithTheReason) {
  TempHome home;
  auto signed_up = probe(home, std::string(kPageHelpers) + R"JS(
    (await button('Get Started')).click();
    fill(await until(() => document.querySelector('input[placeholder="e.g. Nightjar"]'), 'name'), 'Ada');
    (await button('Continue')).click();
    await until(() => document.querySelector('[data-step="pin"] .vk-keypad'), 'pin step');
    for (const k of [...'2580', 'Enter']) press(k);
    await until(() => document.querySelector('[data-step="confirm"] .vk-keypad'), 'confirm step');
    for (const k of [...'2580', 'Enter']) press(k);
    (await button('Skip for Now')).click();
    await until(() => document.querySelector('.vk-rail'), 'main layout');
    window.dispatchEvent(new Event('pagehide'));
    const chat = { id: 'chat-call', name: 'Bea', chatType: 'direct', pinned: false };
    localStorage.setItem('vesk-chats', JSON.stringify({ state: { chats: [chat], messages: {} }, version: 0 }));
    return 'seeded';
  )JS");
  ASSERT_EQ(signed_up, "seeded");

  auto thread = probe(home, std::string(kPageHelpers) + R"JS(
    await until(() => document.querySelector('[data-testid="login-screen"]'), 'login screen');
    for (const k of '2580') press(k);
    press('Enter');
    await until(() => document.querySelector('.vk-rail'), 'main layout');
    const card = await until(() => document.querySelector('[role="button"][data-chat-id="chat-call"]'), 'chat card');
    card.firstElementChild.click();
    const call = await until(() => document.querySelector('button[aria-label="Call"]'), 'call button');
    const video = document.querySelector('button[aria-label="Video call"]');
    const note = document.querySelector('[data-call-slot="panel"] [role="note"]');
    return { peer: typeof RTCPeerConnection, disabled: [call.disabled, video.disabled], titles: [call.title, video.title],
             note: note ? note.textContent : null };
  )JS");
  const std::string reason = "Calls are not available in this window: its web view has no WebRTC.";
  EXPECT_EQ(thread["peer"], "undefined");
  EXPECT_EQ(thread["disabled"], Json::array({true, true}));
  EXPECT_EQ(thread["titles"], Json::array({reason, reason}));
  EXPECT_EQ(thread["note"], reason);  // visible, not only a tooltip
}

}  // namespace
}  // namespace vesk
