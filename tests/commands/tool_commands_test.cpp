// The tool commands through the command-line driver: arguments decoded, results and error
// texts as the page receives them.
#include <gtest/gtest.h>

#include "support/fake_bin.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

// All eight requests go through a single driver run, and each reply is checked at the index of the
// request that caused it, so both lists must keep the same order. Fake docker and open programs
// come first on PATH, which lets the run do without a container engine or a browser.
TEST(ToolCommands, RepliesThroughTheDriver) {
  testing::TempHome home;
  testing::FakeBin bin;
  // One row of seven fields split by "|||"; they come back in this order as id, name, image,
  // status, state, ports and created.
  bin.add("docker", "printf 'id1|||web|||img|||Up|||running|||80/tcp|||today\\n'");
  bin.add("open", "exit 0");
  auto out = testing::run_invoke(
      home.path(),
      {R"({"cmd":"open_external_url","args":{"url":" https://example.org "}})",
       R"({"cmd":"open_external_url","args":{"url":"file:///etc/passwd"}})",
       R"({"cmd":"system_kill_process","args":{"pid":4294967295}})",
       R"({"cmd":"docker_list_containers","args":{}})",
       R"({"cmd":"docker_control","args":{"containerId":"--help","action":"stop"}})",
       R"({"cmd":"fetch_rss","args":{"urls":[]}})",
       R"({"cmd":"list_screenshots","args":{"dataDir":"/no/such/folder"}})",
       R"({"cmd":"scan_project","args":{"projectId":"p","path":"/no/such/folder"}})"},
      {{"PATH", bin.dir().string() + ":/usr/bin:/bin"}, {"VESK_STANDINS_DIR", ""}});
  auto lines = out.lines();
  ASSERT_EQ(lines.size(), 8u) << out.out << out.err;
  EXPECT_EQ(lines[0], R"({"ok":true,"value":true})");
  EXPECT_EQ(lines[1], R"({"ok":false,"error":"Only http(s) URLs are allowed"})");
  // The largest unsigned 32-bit value must survive decoding as it is, not turn into -1.
  EXPECT_EQ(lines[2], R"({"ok":false,"error":"Process with PID 4294967295 not found"})");
  EXPECT_EQ(lines[3], R"({"ok":true,"value":[{"id":"id1","name":"web","image":"img","status":"Up",)"
                      R"("state":"running","ports":"80/tcp","created":"today"}]})");
  // Docker would read an id that starts with a dash as an option, so it is refused.
  EXPECT_EQ(lines[4], R"({"ok":false,"error":"Invalid container id: --help"})");
  EXPECT_EQ(lines[5], R"({"ok":true,"value":[]})");
  EXPECT_EQ(lines[6], R"({"ok":true,"value":[]})");
  EXPECT_EQ(lines[7], R"({"ok":false,"error":"Project path not found: /no/such/folder"})");
}

}  // namespace
}  // namespace vesk
