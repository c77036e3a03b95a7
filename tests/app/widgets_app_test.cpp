// The hub's tool widgets in the whole app: the real back end answers the process and Docker
// widgets, with a fake `docker` first on the path and a busy child of our own to end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;
using vesk::testing::run_program;
using vesk::testing::TempHome;

// The shebang follows the opening parenthesis directly because the kernel honours it only at byte
// 0; a line break there would leave a file that execve refuses. Fields are parted by `|||`, so the
// six bars in the second row are an empty ports field between the state and the date, not a slip.
// One row is running and one exited, which is where the expected header `1/2 up` comes from.
constexpr const char* kFakeDocker = R"SH(#!/bin/sh
# docker ps -a --format ...: two containers; every other call succeeds quietly.
if [ "$1" = "ps" ]; then
  echo 'c0ffee000001|||vesk-probe-web|||nginx:1.27|||Up 3 minutes|||running|||0.0.0.0:8080->80/tcp|||2026-01-01'
  echo 'c0ffee000002|||vesk-probe-db|||postgres:16|||Exited (0)|||exited||||||2026-01-01'
fi
exit 0
)SH";

// Both scripts start here: the page helpers they share, and a sign-up through the screens
// that ends in the main layout.
constexpr const char* kSignUp = R"JS(
  const until = async (find, what) => {
    for (let i = 0; i < 400; i++) {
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
  const press = (key, more = {}) => window.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...more }));
  const install = async (name) => {
    press('k', { ctrlKey: true });
    fill(await until(() => document.querySelector('[data-testid="command-palette"] input'), 'palette'), name);
    (await until(() => [...document.querySelectorAll('[role="option"]')].find((o) => o.textContent.includes(name)), 'item ' + name)).click();
  };

  (await button('Get Started')).click();
  fill(await until(() => document.querySelector('input[placeholder="e.g. Nightjar"]'), 'name'), 'Ada');
  (await button('Continue')).click();
  await until(() => document.querySelector('[data-step="pin"] .vk-keypad'), 'pin step');
  for (const k of [...'2580', 'Enter']) press(k);
  await until(() => document.querySelector('[data-step="confirm"] .vk-keypad'), 'confirm step');
  for (const k of [...'2580', 'Enter']) press(k);
  (await button('Skip for Now')).click();
  await until(() => document.querySelector('.vk-rail'), 'main layout');
)JS";

// After the sign-up, installs a widget from the command palette by its name.
constexpr const char* kScript = R"JS(

  const out = {};
  await install('Process Manager');
  const card = await until(() => document.querySelector('[data-hub-card="process-manager"] [data-widget="process-manager"]'), 'process widget');
  (await until(() => [...card.querySelectorAll('button')].find((b) => b.textContent.startsWith('Name')), 'Name header')).click();
  const row = await until(() => [...card.querySelectorAll('[data-process-row]')].find((r) => r.textContent.includes(CHILD)), 'the child in the list');
  out.listedPid = Number(row.dataset.processRow);
  row.querySelector('button[title="Kill process"]').click();
  await until(() => ![...card.querySelectorAll('[data-process-row]')].some((r) => r.textContent.includes(CHILD)), 'the row gone');
  out.killError = card.querySelector('[data-kill-error]')?.textContent ?? null;

  await install('Docker Containers');
  const docker = await until(() => document.querySelector('[data-hub-card="docker-containers"] [data-container]') && document.querySelector('[data-hub-card="docker-containers"] [data-widget]'), 'docker rows');
  out.containers = [...docker.querySelectorAll('[data-container]')].map((r) => r.textContent);
  out.header = docker.textContent.match(/\d+\/\d+ up/)?.[0] ?? null;
  return out;
)JS";

// After the sign-up, installs the battery, memory and network widgets, and reads what each card
// shows.
constexpr const char* kSystemScript = R"JS(

  const card = (id) => document.querySelector(`[data-hub-card="${id}"]`);
  await install('Battery Status');
  await until(() => card('battery-status')?.querySelector('[data-level], [data-battery]'), 'battery reading');
  await install('Memory + Disk');
  await until(() => card('memory-disk')?.querySelector('[data-row="RAM"]'), 'memory row');
  await install('Network Speed');
  // Two readings of the counters, two seconds apart, give both rates.
  await until(() => /B\/s$/.test(card('network-speed')?.querySelector('[data-up]')?.textContent ?? ''), 'an upload rate');
  const marks = (id) => card(id).querySelectorAll('[data-sample-mark]').length;
  return {
    level: card('battery-status').querySelector('[data-level]')?.textContent ?? null,
    time: card('battery-status').querySelector('[data-time]')?.textContent ?? null,
    disks: [...card('memory-disk').querySelectorAll('[data-row]')].map((r) => r.dataset.row),
    memoryText: card('memory-disk').textContent,
    down: card('network-speed').querySelector('[data-down]').textContent,
    up: card('network-speed').querySelector('[data-up]').textContent,
    marks: marks('battery-status') + marks('memory-disk') + marks('network-speed'),
  };
)JS";

// Holds no state: each test builds its own home and environment, so the tests can run in any
// order.
class WidgetsAppTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so a machine without a display
  // reports a skipped test and not a failed one.
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (scripts/test.sh gives one)";
  }
};

// Checks one kill from both sides: the page must list the child's pid and then lose its row, and
// the kernel must report the child dead by a signal. The child is reaped before the first
// assertion about the page, because an ASSERT returns at once and would otherwise leave a busy
// process behind.
TEST_F(WidgetsAppTest, ProcessWidgetEndsOurChildAndDockerWidgetShowsTheFakesContainers) {
  TempHome home;
  auto bin = home.path() / "fakebin";
  std::filesystem::create_directories(bin);
  {
    // The stream is a temporary and closes at the semicolon, so the script is complete on disk
    // before anything runs it; Linux refuses to execute a file that is still open for writing.
    std::ofstream(bin / "docker") << kFakeDocker;
    // A file made by ofstream has no execute bit, and a search along PATH passes over files that
    // cannot be executed.
    std::filesystem::permissions(bin / "docker", std::filesystem::perms::owner_all);
  }
  // A busy child, so that it is among the busiest processes however loaded the machine is,
  // under a name that is ours alone (and short enough to survive the kernel's 15 characters).
  std::string child_name = "0vp" + std::to_string(::getpid());
  // Copying the program, not linking or wrapping it, gives the process the new file's name. A pid
  // of up to 7 digits after `0vp` makes 10 characters at most.
  std::filesystem::copy_file("/usr/bin/yes", bin / child_name);
  std::string exe = (bin / child_name).string();
  // argv wants writable char pointers, so exe is a named, non-const string; it must stay alive and
  // unchanged until the spawn below. The null entry ends the list.
  char* argv[] = {exe.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // `yes` writes without end. Sending descriptor 1 to /dev/null keeps that out of the test's own
  // output, and since such writes never block, the child stays busy.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t child;
  // posix_spawn returns the error number itself and not -1, so 0 is the one good result. On
  // failure child is not set, and the ASSERT stops before it is used.
  ASSERT_EQ(posix_spawn(&child, exe.c_str(), &actions, nullptr, argv, nullptr), 0);
  posix_spawn_file_actions_destroy(&actions);

  // The fake's directory leads PATH, so a lookup of `docker` finds the script even on a machine
  // that has the real one installed.
  std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                         {"PATH", bin.string() + ":/usr/bin:/bin"},
                                         {"NO_AT_BRIDGE", "1"}};
  // Copied only when set: a missing variable is left out of the map, since an empty value can mean
  // something else to the program that reads it.
  for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
    if (const char* v = std::getenv(name)) env[name] = v;
  // The order matters: CHILD and the helpers from kSignUp are constants that kScript uses, so they
  // must be declared ahead of it. The child's name is made of letters and digits alone and needs
  // no escaping inside the quotes.
  std::string script = "const CHILD = '" + child_name + "';\n" + kSignUp + kScript;
  auto out = run_program({VESK_APP_PROBE_PATH, "120"}, env, script);

  int status = 0;
  bool ended = false;
  // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, so this
  // polls for up to 100 x 50 ms = 5 seconds. Only the parent can reap the child, so the test has
  // to do it, whoever sent the signal.
  for (int i = 0; i < 100 && !ended; ++i) {
    ended = ::waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(50ms);
  }
  // This kill also leaves a status that says "signalled", so WIFSIGNALED alone could not tell it
  // from the widget's kill. The ended flag stays false here and makes that difference in the
  // checks below.
  if (!ended) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }

  // The probe's answer is read from the last line, so earlier output does no harm.
  auto lines = out.lines();
  ASSERT_FALSE(lines.empty()) << "exit " << out.exit_code << ": " << out.err;
  // The false argument turns exceptions off: text that is not JSON gives a discarded value, which
  // the is_object check on the next line rejects.
  Json line = Json::parse(lines.back(), nullptr, false);
  // is_object has to come first, since value() throws on anything but an object. A missing
  // `resolved` counts as false, and the message then shows the raw line together with the error
  // output.
  ASSERT_TRUE(line.is_object() && line.value("resolved", false)) << lines.back() << "\n" << out.err;
  Json r = line["result"];
  // The page reads this number from the row's data attribute, so it proves that the row found by
  // name is the process spawned here.
  EXPECT_EQ(r["listedPid"], child);
  // The script gives null when the card has no error element, so any text here is a kill that the
  // page reported as failed.
  EXPECT_EQ(r["killError"], nullptr);
  EXPECT_TRUE(ended) << "the child still ran after the kill";
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  // An ASSERT, because the lines below index both entries.
  ASSERT_EQ(r["containers"].size(), 2u) << r.dump();
  EXPECT_NE(r["containers"][0].get<std::string>().find("vesk-probe-web"), std::string::npos);
  // The row joins image and ports with a middle dot, so this match also proves that the sixth
  // field of the fake's line was read as the ports.
  EXPECT_NE(r["containers"][0].get<std::string>().find("nginx:1.27 · 0.0.0.0:8080->80/tcp"),
            std::string::npos)
      << r["containers"][0];
  EXPECT_NE(r["containers"][1].get<std::string>().find("vesk-probe-db"), std::string::npos);
  EXPECT_EQ(r["header"], "1/2 up");
}

// Runs three widgets against one invented battery and the machine's real memory, disks and
// network. Battery values can therefore be compared exactly, while the others are checked only for
// their shape.
TEST_F(WidgetsAppTest, SystemWidgetsShowTheBackEndsReadingsAndMarkNothing) {
  TempHome home;
  // A laptop's battery as the kernel shows it: 64 %, discharging, 130 minutes left at this draw.
  auto battery = home.path() / "sys" / "class" / "power_supply" / "BAT0";
  // The tree copies the kernel's layout below the temporary home, and VESK_SYSFS_ROOT points the
  // app at its `sys` directory.
  std::filesystem::create_directories(battery);
  // The figures disagree on purpose-worthy ground: energy_now / energy_full is 26/50 = 52 %, so
  // the `64%` expected below must come from `capacity`. The time comes from 26000000 / 12000000 =
  // 2.17 hours, which is 2 h 10 min.
  for (auto [file, value] : std::map<std::string, std::string>{{"type", "Battery"},
                                                               {"capacity", "64"},
                                                               {"status", "Discharging"},
                                                               {"energy_now", "26000000"},
                                                               {"energy_full", "50000000"},
                                                               {"power_now", "12000000"}})
    std::ofstream(battery / file) << value << "\n";

  std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                         {"PATH", "/usr/bin:/bin"},
                                         {"VESK_SYSFS_ROOT", (home.path() / "sys").string()},
                                         {"VESK_STANDINS_DIR", VESK_SOURCE_DIR "/standins"},
                                         {"NO_AT_BRIDGE", "1"}};
  for (const char* name : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
    if (const char* v = std::getenv(name)) env[name] = v;
  // The first part is wrapped in std::string because two char pointers cannot be added.
  auto out = run_program({VESK_APP_PROBE_PATH, "120"}, env, std::string(kSignUp) + kSystemScript);

  auto lines = out.lines();
  ASSERT_FALSE(lines.empty()) << "exit " << out.exit_code << ": " << out.err;
  Json line = Json::parse(lines.back(), nullptr, false);
  ASSERT_TRUE(line.is_object() && line.value("resolved", false)) << lines.back() << "\n" << out.err;
  Json r = line["result"];
  EXPECT_EQ(r["level"], "64%") << r.dump();
  EXPECT_EQ(r["time"], "Remaining 2h 10m") << r.dump();
  // The machine's own memory and disks: the root file system, and no fixed figures.
  ASSERT_TRUE(r["disks"].is_array()) << r.dump();
  // The script lists rows in page order, so this also pins the memory row to the top, ahead of the
  // disks.
  EXPECT_EQ(r["disks"][0], "RAM") << r.dump();
  // The search compares JSON values, so the row's name must be exactly `/`; a longer mount path
  // does not count.
  EXPECT_NE(std::find(r["disks"].begin(), r["disks"].end(), Json("/")), r["disks"].end())
      << r.dump();
  EXPECT_EQ(r["memoryText"].get<std::string>().find("Macintosh"), std::string::npos);
  // Matches every unit that ends this way, such as KB/s, since the real rate is not known
  // beforehand.
  EXPECT_NE(r["up"].get<std::string>().find("B/s"), std::string::npos) << r.dump();
  // The script adds up the sample marks of all three cards, so a single marked card makes this
  // fail.
  EXPECT_EQ(r["marks"], 0) << r.dump();
}

}  // namespace
}  // namespace vesk
