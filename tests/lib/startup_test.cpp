// Start-up through the command-line driver, which runs the same start-up as the app.
#include "lib/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "lib/db.h"
#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using vesk::testing::run_invoke;
using vesk::testing::run_program;
using vesk::testing::TempHome;

TEST(StartupTest, CreatesThePrivateDataDirectory) {
  TempHome home;
  auto result = run_invoke(home.path(), {});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  struct stat st;
  ASSERT_EQ(::stat(home.data_dir().c_str(), &st), 0);
  // The mask drops the file type bits. Under the usual umask of 022 a plain mkdir would leave 0755
  // and a plain new file 0644, so the modes checked here show that the start sets them itself.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((home.data_dir() / "audit.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 0);
  ASSERT_EQ(::stat((home.data_dir() / "vesk.db").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(std::filesystem::is_directory(home.data_dir() / "attachments"));

  auto db = open_db(home.data_dir() / "vesk.db");
  ASSERT_TRUE(db);
  // SQLite's own tables, such as sqlite_sequence, are left out of the count. A table added to the
  // schema changes the total checked below.
  auto count = db->prepare(
      "SELECT count(*) FROM sqlite_master WHERE (type = 'table' AND name NOT LIKE 'sqlite_%') OR "
      "name = 'idx_messages_chat_time'");
  ASSERT_TRUE(count && *count->step());
  EXPECT_EQ(count->column_int(0), 10);  // nine tables and the index
}

TEST(StartupTest, SecondStartKeepsTheAuditLog) {
  TempHome home;
  ASSERT_EQ(run_invoke(home.path(), {}).exit_code, 0);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // second start, which must not truncate the file.
  std::ofstream(home.data_dir() / "audit.log") << "kept\n";
  ASSERT_EQ(run_invoke(home.path(), {}).exit_code, 0);
  std::ifstream in(home.data_dir() / "audit.log");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "kept");
}

TEST(StartupTest, HomeFallsBackToUserProfile) {
  TempHome profile;
  // HOME is missing here, not empty. An empty HOME counts as set and is handled in the next test.
  auto result = run_program({VESK_INVOKE_PATH}, {{"USERPROFILE", profile.path().string()}}, "");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_directory(profile.data_dir()));
}

TEST(StartupTest, EmptyHomeMeansTheWorkingFolder) {
  TempHome work;
  auto cwd = std::filesystem::current_path();
  // The driver inherits this folder and resolves the name of its data directory against it. The
  // old folder is restored before work goes out of scope.
  std::filesystem::current_path(work.path());
  auto result = run_program({VESK_INVOKE_PATH}, {{"HOME", ""}}, "");
  std::filesystem::current_path(cwd);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(std::filesystem::is_directory(work.path() / ".vesk-v2"));
}

struct FailureCase {
  const char* label;
  void (*prepare)(const TempHome&);
  const char* message_part;
};

// GoogleTest finds this function by its argument type and uses it to show a parameter in messages;
// without it the struct would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.label;
}

class StartupFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailureTest, ExitsWith101AndOneLine) {
  TempHome home;
  GetParam().prepare(home);
  std::map<std::string, std::string> env;
  // The no_home case runs with neither HOME nor USERPROFILE. Building a std::string makes the
  // comparison look at the text and not at the pointers.
  if (std::string(GetParam().label) != "no_home") env["HOME"] = home.path().string();
  auto result = run_program({VESK_INVOKE_PATH}, env, "");
  EXPECT_EQ(result.exit_code, 101);
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  EXPECT_EQ(result.err.rfind("failed to initialize application state: ", 0), 0u) << result.err;
  EXPECT_NE(result.err.find(GetParam().message_part), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailureTest,
    ::testing::Values(
        FailureCase{"no_home", [](const TempHome&) {}, "Unable to resolve home directory"},
        FailureCase{"data_dir_is_a_file",
                    [](const TempHome& h) { std::ofstream(h.data_dir()) << "x"; }, "File exists"},
        FailureCase{"corrupt_database",
                    [](const TempHome& h) {
                      std::filesystem::create_directories(h.data_dir());
                      // These bytes lack the SQLite header and are refused, whereas an empty file
                      // would be taken as a new database.
                      std::ofstream(h.data_dir() / "vesk.db") << std::string(4096, 'x');
                    },
                    "file is not a database"}),
    [](const auto& info) { return std::string(info.param.label); });

// The online flag is only true for the exact text "true".
class OnlineModeTest : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(OnlineModeTest, OnlyTheExactWordTurnsItOn) {
  TempHome home;
  // The first run creates the schema, so that the setting has a table to go into.
  ASSERT_EQ(run_invoke(home.path(), {}).exit_code, 0);
  {
    auto db = open_db(home.data_dir() / "vesk.db");
    ASSERT_TRUE(db);
    // A null value stores no setting at all, which must read as off.
    if (GetParam().first) {
      ASSERT_TRUE(upsert_setting(*db, "online_mode", GetParam().first));
    }
  }
  // Each test runs in a process of its own, so pointing HOME elsewhere here is contained.
  ::setenv("HOME", home.path().c_str(), 1);
  auto state = init_app_state();
  ASSERT_TRUE(state) << err_to_string(state.error());
  EXPECT_EQ(**(*state)->online_mode.lock(), GetParam().second);
  EXPECT_TRUE(**(*state)->locked.lock());
}

INSTANTIATE_TEST_SUITE_P(Values, OnlineModeTest,
                         ::testing::Values(std::pair<const char*, bool>{"true", true},
                                           std::pair<const char*, bool>{"TRUE", false},
                                           std::pair<const char*, bool>{" true", false},
                                           std::pair<const char*, bool>{"1", false},
                                           std::pair<const char*, bool>{nullptr, false}));

TEST(InvokeDriverTest, AnswersEveryLineInOrder) {
  TempHome home;
  auto result = run_invoke(
      home.path(), {R"({"cmd":"listChats"})", "not json", R"({"cmd":"list_chats","args":{}})"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto lines = result.lines();
  ASSERT_EQ(lines.size(), 3u);
  auto unknown = Json::parse(lines[0]);
  EXPECT_FALSE(unknown["ok"].get<bool>());
  // Command names are matched exactly: list_chats exists, listChats does not, and the reply names
  // the unknown command.
  EXPECT_NE(unknown["error"].get<std::string>().find("listChats"), std::string::npos);
  EXPECT_FALSE(Json::parse(lines[1])["ok"].get<bool>());
  // This error shows that the command was found and then refused by the lock, so the bad line
  // before it did not stop the driver.
  EXPECT_EQ(Json::parse(lines[2])["error"], "App is locked");
}

}  // namespace
}  // namespace vesk
