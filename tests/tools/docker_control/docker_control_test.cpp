/*
 * Checks the docker commands against fake docker programs on PATH, and the container list parser
 * on plain text. Recording fakes keep the arguments they were given, so a test can compare the
 * exact command line as well as the answer. A nonzero exit from docker is not an error for these
 * commands, but a docker that cannot be started is, and refused actions or ids do not reach the
 * program.
 */
#include "tools/docker_control/docker_control.h"

#include <gtest/gtest.h>


#include "lib/records.h"
#include "support/fake_bin.h"

namespace vesk {
namespace {

using testing::FakeBin;
using testing::FakePath;
using Calls = std::vector<std::vector<std::string>>;

TEST(DockerParse, LineTable) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<ContainerInfo> want;
  };
  // Missing fields become empty and those past the seventh are dropped, so the eight-field row
  // loses its "8". Spaces inside fields stay, a carriage return at the line end goes, and lines of
  // only whitespace give no container.
  const Case cases[] = {
      {"seven fields",
       "abc|||web|||nginx:1|||Up 2 hours|||running|||0.0.0.0:80->80/tcp|||2026-01-01 10:00:00\n",
       {{"abc", "web", "nginx:1", "Up 2 hours", "running", "0.0.0.0:80->80/tcp",
         "2026-01-01 10:00:00"}}},
      {"three fields", "abc|||web|||nginx\n", {{"abc", "web", "nginx", "", "", "", ""}}},
      {"eight fields", "1|||2|||3|||4|||5|||6|||7|||8\n", {{"1", "2", "3", "4", "5", "6", "7"}}},
      {"blanks kept", " a ||| b |||c\n", {{" a ", " b ", "c", "", "", "", ""}}},
      {"crlf", "a|||b|||c|||d|||e|||f|||g\r\n", {{"a", "b", "c", "d", "e", "f", "g"}}},
      {"empty", "", {}},
      {"blank lines only", "\n  \n\t\r\n", {}},
      {"two lines in order",
       "x\n\ny|||n\n",
       {{"x", "", "", "", "", "", ""}, {"y", "n", "", "", "", "", ""}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(parse_container_list(c.text)).dump(), encode(c.want).dump()) << c.name;
  }
}

TEST(DockerList, RunsTheListCommandAndIgnoresStderrAndStatus) {
  FakeBin bin;
  bin.add_recording("docker",
                    "echo 'id1|||n|||i|||s|||st|||p|||c'; echo 'daemon trouble' >&2; exit 1");
  FakePath path(bin);
  auto list = docker_list_containers();
  ASSERT_TRUE(list) << list.error().message;
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0].created, "c");
  ASSERT_EQ(bin.calls("docker"),
            (Calls{{"ps", "-a", "--format",
                    "{{.ID}}|||{{.Names}}|||{{.Image}}|||{{.Status}}|||{{.State}}|||{{.Ports}}|||"
                    "{{.CreatedAt}}"}}));
  // Argument 3 is the format template: seven placeholders with 72 characters in total plus six
  // separators of 3 make 90.
  EXPECT_EQ(bin.calls("docker")[0][3].size(), 90u);
}

TEST(DockerControl, ActionTable) {
  FakeBin bin;
  bin.add_recording("docker", "echo ignored; exit 7");
  FakePath path(bin);
  for (const char* action : {"rm", "stop", "start", "pause", "restart", "unpause"}) {
    auto r = docker_control("c1", action);
    EXPECT_TRUE(r) << action;
  }
  // Actions match exactly, including case and the trailing space. These are refused before docker
  // starts, which is why six calls are expected below and not ten.
  for (const char* action : {"kill", "Stop", "", "restart "}) {
    auto r = docker_control("c1", action);
    ASSERT_FALSE(r) << action;
    EXPECT_EQ(r.error().message, std::string("Disallowed action: ") + action);
  }
  auto calls = bin.calls("docker");
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[4], (std::vector<std::string>{"restart", "c1"}));
}

TEST(DockerControl, IdsReachDockerLiterallyAndNeverAsOptions) {
  FakeBin bin;
  bin.add_recording("docker");
  FakePath path(bin);
  auto marker = bin.scratch() / "x";
  // If the id went through a shell, this substitution would create the marker file. Its absence
  // shows that the id stays one plain argument.
  std::string hostile = "$(touch " + marker.string() + ")";
  ASSERT_TRUE(docker_control(hostile, "stop"));
  ASSERT_TRUE(docker_logs(hostile));
  EXPECT_FALSE(std::filesystem::exists(marker));
  // Docker would read an id with a leading dash as an option. The call list at the end holds just
  // the two accepted commands, so these were stopped earlier.
  for (const char* id : {"-f", "--help", "-"}) {
    auto c = docker_control(id, "rm");
    ASSERT_FALSE(c) << id;
    EXPECT_EQ(c.error().message, std::string("Invalid container id: ") + id);
    auto l = docker_logs(id);
    ASSERT_FALSE(l) << id;
    EXPECT_EQ(l.error().message, std::string("Invalid container id: ") + id);
  }
  EXPECT_EQ(bin.calls("docker"), (Calls{{"stop", hostile}, {"logs", "--tail", "25", hostile}}));
}

TEST(DockerLogs, StdoutThenStderrWithoutHanging) {
  FakeBin bin;
  // 200 KB on standard error before any standard output.
  bin.add("docker",
          "i=0; while [ $i -lt 4000 ]; do echo "
          "'eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee' >&2; i=$((i+1)); done; "
          "printf 'out line\\n'");
  FakePath path(bin);
  // The fake writes far more to standard error than a pipe usually holds. Reading standard output
  // to its end first would leave both sides waiting for each other.
  auto logs = docker_logs("c1");
  ASSERT_TRUE(logs);
  // "out line" and its line break are 9 bytes, and 4000 lines of 50 bytes make 200000.
  EXPECT_EQ(logs->size(), 9u + 200000u);
  EXPECT_EQ(logs->substr(0, 9), "out line\n");
  EXPECT_EQ(logs->substr(9, 5), "eeeee");

  // When docker fails, what it wrote to standard error is still returned as the log text.
  FakeBin missing_container;
  missing_container.add("docker", "echo 'Error: No such container: c9' >&2; exit 1");
  FakePath path2(missing_container);
  EXPECT_EQ(docker_logs("c9"), "Error: No such container: c9\n");
}

TEST(Docker, MissingDockerIsTheStartError) {
  FakeBin bin;
  FakePath path(bin, "");
  const std::string not_found = "No such file or directory (os error 2)";
  auto list = docker_list_containers();
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().message, not_found);
  auto logs = docker_logs("c1");
  ASSERT_FALSE(logs);
  EXPECT_EQ(logs.error().message, not_found);
  auto control = docker_control("c1", "start");
  ASSERT_FALSE(control);
  EXPECT_EQ(control.error().message, not_found);
}

}  // namespace
}  // namespace vesk
