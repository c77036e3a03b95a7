// Calls a hostile page or script could send, through the command-line driver: the driver
// answers each with a clear refusal and goes on with the next line.

#include <gtest/gtest.h>

#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using testing::run_invoke;
using testing::TempHome;

// Each output line becomes one parsed reply, so index i answers request i as long as no event line
// comes between. A line that is not JSON makes the parse throw, which fails the test.
std::vector<Json> replies(const testing::ProcessOutput& out) {
  std::vector<Json> result;
  for (const auto& line : out.lines()) result.push_back(Json::parse(line));
  return result;
}

TEST(HostileCalls, DeepNestingAndRepeatedKeysAreRefusedAndNothingRuns) {
  TempHome home;
  // The brackets balance, so the text is well-formed JSON and only its depth can be the reason for
  // a refusal.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // The account made first is the witness: a wipe_local_data that ran would show in the later
  // app_status reply. The third request puts args before cmd, and its refusal must still name the
  // command.
  auto out = replies(run_invoke(
      home.path(),
      {R"({"cmd":"bootstrap_app","args":{"username":"alice","pin":"2468","deviceName":"d"}})",
       R"({"cmd":"app_status","args":)" + deep + "}",
       R"({"args":)" + deep + R"(,"cmd":"list_chats"})",
       R"({"cmd":"app_status","cmd":"wipe_local_data"})",
       R"({"cmd":"verify_pin","args":{"pin":"0000","pin":"2468"}})", R"({"cmd":"app_status"})",
       R"({"cmd":"system_kill_process","args":{"pid":1}})"}));
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[0]["ok"], true);
  EXPECT_EQ(out[1]["error"],
            "invalid arguments for command `app_status`: nesting deeper than 64 levels");
  EXPECT_EQ(out[2]["error"],
            "invalid arguments for command `list_chats`: nesting deeper than 64 levels");
  // If the last of two equal keys won, this line would run wipe_local_data instead of app_status.
  EXPECT_EQ(out[3]["error"], "invalid request line: repeated key `cmd`");
  // The repeat sits inside args, yet the line as a whole is refused before the router sees it, so
  // neither PIN is tried.
  EXPECT_EQ(out[4]["error"], "invalid request line: repeated key `pin`");
  // The store was not wiped.
  EXPECT_EQ(out[5]["value"]["initialized"], true);
  EXPECT_EQ(out[5]["value"]["username"], "alice");
  EXPECT_EQ(out[6]["error"], "Process with PID 1 cannot be stopped from VESK");
}

TEST(HostileCalls, EveryPathArgumentRefusesANul) {
  TempHome home;
  const std::string nul = R"("shots\u0000x")";
  struct Case {
    const char* cmd;
    const char* key;
    std::string args;
  } cases[] = {
      {"capture_screenshot", "dataDir", R"({"mode":"","dataDir":)" + nul + "}"},
      {"list_screenshots", "dataDir", R"({"dataDir":)" + nul + "}"},
      {"scan_project", "path", R"({"projectId":"p","path":)" + nul + "}"},
      {"scan_project", "taskFile", R"({"projectId":"p","path":"/tmp","taskFile":)" + nul + "}"},
      {"scan_project", "stateFile", R"({"projectId":"p","path":"/tmp","stateFile":)" + nul + "}"},
      {"launch_session", "path", R"({"path":)" + nul + "}"},
      {"restore_encrypted_backup", "backupDir", R"({"backupDir":)" + nul + "}"},
      {"save_attachment", "filename",
       R"({"messageId":"m","chatId":"c","filename":)" + nul +
           R"(,"mimeType":"text/plain","base64Data":""})"},
      {"load_attachment", "attachmentId", R"({"attachmentId":)" + nul + "}"},
  };
  std::vector<std::string> lines;
  for (const auto& c : cases)
    lines.push_back(R"({"cmd":")" + std::string(c.cmd) + R"(","args":)" + c.args + "}");
  auto out = replies(run_invoke(home.path(), lines));
  // The counts must agree before cases[i] is paired with out[i] below.
  ASSERT_EQ(out.size(), std::size(cases));
  for (std::size_t i = 0; i < out.size(); ++i)
    EXPECT_EQ(out[i]["error"], "invalid argument `" + std::string(cases[i].key) +
                                   "` for command `" + cases[i].cmd +
                                   "`: a path must not contain a NUL character")
        << cases[i].cmd << " " << cases[i].key;
}

}  // namespace
}  // namespace vesk
