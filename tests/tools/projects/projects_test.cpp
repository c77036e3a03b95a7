/*
 * Runs the project scan and the session launcher against real folders, real git repositories and
 * fake programs placed on PATH. The scan tests build a folder, call scan_project and compare the
 * fields of its answer, where `unread` tells "git could not be asked" from "git answered with
 * nothing". Several of them first plant something git would start or block on, scan, and then let
 * a plain git run over the same folder to prove that the plant works. The launcher tests check the
 * quoting of the command line and then the calls recorded by fake `open` and `osascript` programs,
 * which they read after those programs have ended.
 */
#include "tools/projects/projects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "base/text.h"
#include "lib/records.h"
#include "platform/process.h"
#include "support/fake_bin.h"
#include "support/loopback_server.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::FakeBin;
using testing::FakePath;
using testing::ScopedEnv;
using testing::write_text;

// A world for git: its own HOME and no repository above the temporary folder.
struct GitWorld {
  // Declared first because the members below take it, or its scratch folder, in their
  // initialisers, and members are initialised in the order of their declaration.
  FakeBin bin;
  FakePath path{bin};
  ScopedEnv home{"HOME", bin.scratch().string()};
  // Git stops its upward search for a repository at a folder listed here. With the parent of the
  // scratch folder listed, a scan of scratch/plain looks in plain and in scratch and then gives
  // up, even if the machine's temporary folder lies inside some repository.
  ScopedEnv ceiling{"GIT_CEILING_DIRECTORIES", bin.scratch().parent_path().string()};
  // Keeps the machine's system-wide git settings, such as a default signing or hook setting, out
  // of the results.
  ScopedEnv nosystem{"GIT_CONFIG_NOSYSTEM", "1"};

  // Runs one git command that has to succeed. It returns void because ASSERT_TRUE needs that, and
  // a failed assertion leaves just this helper: the calling test records the failure and carries
  // on.
  void git(const fs::path& dir, std::vector<std::string> args) {
    // The identity is passed on the command line because the fresh HOME holds no git
    // configuration. These options stand before `args` since git accepts `-c` only ahead of the
    // subcommand; a caller's own leading `-c` therefore works too.
    std::vector<std::string> argv = {"git", "-c", "user.name=Dev", "-c",
                                     "user.email=dev@example.org"};
    argv.insert(argv.end(), args.begin(), args.end());
    // Fixed dates make the commit time predictable: +0200 given here comes back from the scan as
    // 2024-01-02T03:04:05+02:00.
    auto r = run_process({.argv = argv,
                          .cwd = dir,
                          .env_set = {{"GIT_AUTHOR_DATE", "2024-01-02T03:04:05+0200"},
                                      {"GIT_COMMITTER_DATE", "2024-01-02T03:04:05+0200"}}});
    ASSERT_TRUE(r && r->success()) << (r ? r->err : r.error().message);
  }
  // Makes a clean repository with one commit on `main`. The folder is the same on each call, so a
  // test that wants a second fresh one has to remove the first before calling again.
  fs::path repo() {
    auto dir = bin.scratch() / "repo";
    fs::create_directories(dir);
    git(dir, {"init", "-q", "-b", "main"});
    write_text(dir / "README.md", "hi\n");
    git(dir, {"add", "README.md"});
    git(dir, {"commit", "-q", "-m", "First commit  "});
    return dir;
  }
};

// In the order in which the scan reports them, since the tests compare whole vectors.
const std::vector<std::string> kAllGitFields = {"branch", "dirty", "last_commit_message",
                                                "last_commit_time"};

TEST(ScanProject, PathMustBeAFolder) {
  GitWorld w;
  write_text(w.bin.scratch() / "file", "x");
  // A file and a missing path have to give the same error, with the path repeated exactly as it
  // was passed in.
  for (auto p : {w.bin.scratch() / "file", w.bin.scratch() / "missing"}) {
    auto r = scan_project("p", p.string(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Project path not found: " + p.string());
  }
}

// Takes one repository through three states in turn; the untracked file of the second step is
// still there in the third.
TEST(ScanProject, GitStatesOfARepository) {
  GitWorld w;
  auto dir = w.repo();
  auto clean = scan_project("id-1", dir.string(), std::nullopt, std::nullopt, std::nullopt);
  ASSERT_TRUE(clean);
  // Comparing the whole JSON text pins the order of the fields and how absence is written: null
  // for the two file-based fields, which have no file to read here, but false and an empty list
  // for the port and `unread`.
  EXPECT_EQ(
      encode(*clean).dump(),
      R"({"project_id":"id-1","branch":"main","dirty":false,)"
      R"("last_commit_message":"First commit","last_commit_time":"2024-01-02T03:04:05+02:00",)"
      R"("next_action":null,"state_snippet":null,"port_alive":false,"unread":[]})");

  write_text(dir / "untracked.txt", "new");
  EXPECT_TRUE(scan_project("p", dir.string(), {}, {}, {})->dirty);

  // A detached HEAD has no branch name, so the empty text is a real answer here and the commit is
  // still read.
  w.git(dir, {"checkout", "-q", "--detach"});
  auto detached = scan_project("p", dir.string(), {}, {}, {});
  EXPECT_EQ(detached->branch, "");
  EXPECT_EQ(detached->last_commit_message, "First commit");
}

// An empty branch can mean two things, and `unread` tells them apart: git ran and found no
// repository, or git could not be run at all.
TEST(ScanProject, NotARepositoryOrNoGit) {
  GitWorld w;
  auto plain = w.bin.scratch() / "plain";
  fs::create_directories(plain);
  auto r = scan_project("p", plain.string(), {}, {}, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->branch, "");
  EXPECT_FALSE(r->dirty);
  EXPECT_EQ(r->last_commit_message, "");
  EXPECT_EQ(r->last_commit_time, "");
  // Git's refusal counts as an answer, so nothing is listed as unread although the texts are
  // empty.
  EXPECT_TRUE(r->unread.empty());

  // Before the first commit git's failures are its answer too.
  auto fresh = w.bin.scratch() / "fresh";
  fs::create_directories(fresh);
  w.git(fresh, {"init", "-q", "-b", "main"});
  auto empty = scan_project("p", fresh.string(), {}, {}, {});
  ASSERT_TRUE(empty);
  // HEAD already names `main` before any commit exists, so the branch is known while the commit
  // fields have nothing to report.
  EXPECT_EQ(empty->branch, "main");
  EXPECT_TRUE(empty->unread.empty());

  auto repo = w.repo();
  // Makes the repository dirty, so that the `dirty == false` expected below shows that git was not
  // consulted.
  write_text(repo / "untracked.txt", "new");
  FakeBin none;
  // An empty fake folder and an empty second argument leave no git to be found, and all four git
  // fields have to be reported as unread.
  FakePath no_git(none, "");
  auto without = scan_project("p", repo.string(), {}, {}, {});
  ASSERT_TRUE(without);
  EXPECT_EQ(without->branch, "");
  EXPECT_FALSE(without->dirty);
  EXPECT_EQ(without->unread, kAllGitFields);

  // A git whose answers are not valid UTF-8 gives empty texts, but its status still counts.
  FakeBin odd;
  // Octal 377 is the byte 0xFF, which cannot occur in UTF-8. The fake prints the same line for
  // each subcommand, so the branch text is rejected, while the status output is non-empty and that
  // alone means dirty.
  odd.add("git", "printf 'caf\\377\\n'");
  FakePath odd_git(odd);
  auto bad = scan_project("p", repo.string(), {}, {}, {});
  EXPECT_EQ(bad->branch, "");
  EXPECT_TRUE(bad->dirty);
}

TEST(ScanProject, PortProbe) {
  GitWorld w;
  auto dir = w.bin.scratch();
  testing::LoopbackServer server;
  server.start();
  EXPECT_TRUE(scan_project("p", dir.string(), static_cast<std::uint16_t>(server.port()), {}, {})
                  ->port_alive);
  // Takes a port from a server that is gone by the end of the block, which gives a number that was
  // free to bind and now has no listener.
  int closed_port = 0;
  {
    testing::LoopbackServer gone;
    gone.start();
    closed_port = gone.port();
  }
  // A refused connection has to be noticed quickly; the bound catches a probe that sits out a long
  // wait.
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(
      scan_project("p", dir.string(), static_cast<std::uint16_t>(closed_port), {}, {})->port_alive);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_FALSE(scan_project("p", dir.string(), std::nullopt, {}, {})->port_alive);
}

TEST(ScanProject, TaskFileTable) {
  testing::TempHome home;
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  };
  // Boxes are stripped while the text starts with one, and blanks are trimmed afterwards. "- [ ]-
  // [ ]  twice" loses both boxes and gives "twice"; in "- [ ] - [ ] x" the remainder after the
  // first box starts with a blank, so the second box stays. A bare box is an open item with empty
  // text, which ends the search instead of passing on to the next line. Other bullets and a
  // missing blank do not count as a box.
  const Case cases[] = {
      {"indented open item", "# Tasks\n- [x] done\n   - [ ] write the tests  \n- [ ] later\n",
       "write the tests"},
      {"bare box", "- [ ]\n- [ ] next\n", ""},
      {"repeated boxes", "- [ ]- [ ]  twice\n", "twice"},
      {"box after a blank stays", "- [ ] - [ ] x\n", "- [ ] x"},
      {"all ticked", "- [x] a\n- [X] b\n* [ ] other form\n-[ ] tight\n", std::nullopt},
      {"crlf", "- [ ] windows\r\n", "windows"},
      {"stops at invalid utf-8", "- [x] a\n\xff\xfe\n- [ ] after\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    // Overwrites the file of the previous case, so the cases do not depend on one another.
    write_text(home.path() / "tasks/todo.md", c.text);
    auto r = scan_project("p", home.path().string(), {}, {}, {});
    EXPECT_EQ(r->next_action, c.want) << c.name;
  }
  EXPECT_EQ(read_project_file(home.path(), "missing.md"), std::nullopt);
  testing::TempHome other;
  write_text(other.path() / "list.md", "- [ ] elsewhere\n");
  // A name given by the caller replaces the default one and is resolved against the project
  // folder, not the working directory.
  auto relative = scan_project("p", other.path().string(), {}, std::string("list.md"), {});
  EXPECT_EQ(relative->next_action, "elsewhere");
}

// A project folder filled by someone else: the names it is scanned with may only reach
// regular files inside it, read up to a cap. Everything else reads as a missing file.
TEST(ScanProject, FileNamesStayInsideTheFolderAndReadRegularFilesOnly) {
  testing::TempHome home;
  auto dir = home.path() / "project";
  fs::create_directories(dir / "docs");
  auto secret = home.path() / "secret.md";
  // The outside file holds an open item on purpose: if a name reached it, the text would appear in
  // `next_action`, whereas a file without items would look the same as a missing one.
  write_text(secret, "- [ ] root:$y$hash:19000:0:99999:7:::\n");
  write_text(dir / "docs" / "todo.md", "- [ ] inside\n");
  fs::create_symlink(secret, dir / "escape.md");
  fs::create_symlink("docs/todo.md", dir / "inner-link.md");
  fs::create_symlink("/dev/zero", dir / "zero.md");
  // Opening a FIFO for reading normally blocks until someone opens it for writing, and no one does
  // here, so a scan that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);
  // Past the cap: only whole lines before it are read.
  write_text(dir / "big.md", std::string(kProjectFileCap - 3, '#') + "\n- [ ] after the cap\n");
  write_text(dir / "big-first.md",
             "- [ ] before the cap\n" + std::string(2 * kProjectFileCap, 'x'));
  // In big.md the '#' line and its newline take cap - 2 bytes, so the cap falls two bytes into the
  // item line, after "- ". That partial line must not be used. In big-first.md the item is
  // complete long before the cap, and the oversized rest does not spoil it.
  struct Case {
    const char* name;
    std::string task_file;
    std::optional<std::string> want;
  } cases[] = {
      {"relative inside", "docs/todo.md", "inside"},
      {"link that stays inside", "inner-link.md", "inside"},
      {"dot segments that stay inside", "docs/../docs/todo.md", "inside"},
      {"absolute", secret.string(), std::nullopt},
      {"climbs out", "../secret.md", std::nullopt},
      {"link out", "escape.md", std::nullopt},
      {"fifo", "pipe.md", std::nullopt},
      {"link to /dev/zero", "zero.md", std::nullopt},
      {"the folder itself", ".", std::nullopt},
      {"empty", "", std::nullopt},
      {"after the cap", "big.md", std::nullopt},
      {"before the cap", "big-first.md", "before the cap"},
  };
  // Each name is tried as the task file and as the state file, since both have to obey the same
  // rule. For the state only presence is compared, because its text differs: the line "- [ ]
  // inside" loses just its list marker there.
  for (const auto& c : cases) {
    auto task = scan_project("p", dir.string(), {}, c.task_file, {});
    ASSERT_TRUE(task) << c.name;
    EXPECT_EQ(task->next_action, c.want) << c.name;
    auto state = scan_project("p", dir.string(), {}, {}, c.task_file);
    ASSERT_TRUE(state) << c.name;
    EXPECT_EQ(state->state_snippet.has_value(), c.want.has_value()) << c.name;
  }
}

// Every setting in the scanned folder's own git configuration that could start a program
// points at a script that leaves a marker; the scan must leave none.
TEST(ScanProject, TheFoldersGitConfigurationStartsNothing) {
  GitWorld w;
  auto dir = w.repo();
  auto marks = w.bin.scratch() / "marks";
  fs::create_directories(marks);
  // Writes an executable script that creates marks/<name> when it runs, and returns its path. The
  // gpg and clean scripts also read their input, because git feeds them data through a pipe; clean
  // has to hand the content back, as git uses its output as the file's content.
  auto planted = [&](const std::string& name) {
    auto script = w.bin.scratch() / ("plant-" + name);
    write_text(script, "#!/bin/sh\ntouch '" + (marks / name).string() + "'\n" +
                           (name == "gpg"     ? "cat >/dev/null\n"
                            : name == "clean" ? "cat\n"
                                              : ""));
    fs::permissions(script, fs::perms::owner_all);
    return script.string();
  };
  // A signed commit, so that a log that shows signatures would call the gpg program.
  auto signer = w.bin.scratch() / "fake-signer";
  // Plays gpg for one commit: it swallows the commit text, reports SIG_CREATED on the status
  // stream and prints an armoured block, which is what git needs to accept a signature. It leaves
  // no marker.
  write_text(signer,
             "#!/bin/sh\ncat >/dev/null\nprintf '\\n[GNUPG:] SIG_CREATED D 1 8 00 1 X\\n' >&2\n"
             "printf -- '-----BEGIN PGP SIGNATURE-----\\n\\nx\\n-----END PGP SIGNATURE-----\\n'\n");
  fs::permissions(signer, fs::perms::owner_all);
  // A content filter the folder's attributes name: git status would start it on the changed
  // file. Two drivers, one with a dot in its name.
  write_text(dir / ".gitattributes", "README.md filter=evil\n*.txt filter=odd.name\n");
  write_text(dir / "notes.txt", "n\n");
  // The filters named in .gitattributes have no driver configured yet, so git treats them as
  // absent and these commits start nothing. That is why the configuration is extended last.
  w.git(dir, {"add", ".gitattributes", "notes.txt"});
  w.git(dir, {"commit", "-q", "-m", "attributes"});
  write_text(dir / "README.md", "changed\n");
  w.git(dir, {"-c", "gpg.program=" + signer.string(), "commit", "-q", "-S", "-a", "-m", "signed"});
  // notes.txt changes; README.md keeps its text but not its time, so git must read it again
  // (through its filter) to know it is unchanged.
  write_text(dir / "notes.txt", "changed\n");
  fs::last_write_time(dir / "README.md", fs::file_time_type::clock::now() + std::chrono::hours(1));

  // The hooks go both into the folder that core.hooksPath will name and into the default
  // .git/hooks, so a scan that merely undid the setting would still be caught by the default
  // folder.
  fs::create_directories(dir / ".git" / "planted-hooks");
  for (const char* hook : {"post-index-change", "reference-transaction", "pre-auto-gc"}) {
    auto path = dir / ".git" / "planted-hooks" / hook;
    write_text(path, "#!/bin/sh\ntouch '" + (marks / hook).string() + "'\n");
    // Set before the copy, which carries the executable bit over to .git/hooks.
    fs::permissions(path, fs::perms::owner_all);
    fs::copy_file(path, dir / ".git" / "hooks" / hook);
  }
  // Appended, so that the sections git wrote at init stay valid. From this point on, any ordinary
  // git command in this folder may create markers.
  std::ofstream config(dir / ".git" / "config", std::ios::app);
  config << "[core]\n\tfsmonitor = " << planted("fsmonitor") << "\n"
         << "\thooksPath = " << (dir / ".git" / "planted-hooks").string() << "\n"
         << "\tpager = " << planted("pager") << "\n"
         << "[log]\n\tshowSignature = true\n"
         << "[gpg]\n\tprogram = " << planted("gpg") << "\n"
         << "[diff]\n\texternal = " << planted("diff") << "\n"
         << "[filter \"evil\"]\n\tclean = " << planted("clean") << "\n\trequired = true\n"
         << "[filter \"odd.name\"]\n\tprocess = " << planted("process") << "\n";
  // Flushes the text to disk; without it the scan could read a configuration that lacks the
  // plants.
  config.close();

  auto r = scan_project("p", dir.string(), {}, {}, {});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->last_commit_message, "signed");
  // The change to notes.txt has to be noticed even though the filter set for it may not run.
  EXPECT_TRUE(r->dirty);
  // Collects the marker names so that a failure says which setting got through.
  std::vector<std::string> ran;
  for (const auto& entry : fs::directory_iterator(marks)) ran.push_back(entry.path().filename());
  EXPECT_TRUE(ran.empty()) << "started: " << ::testing::PrintToString(ran);

  // The fixture is live: the same folder read by a plain git does start its programs.
  auto plain = run_process({.argv = {"git", "status", "--porcelain"}, .cwd = dir});
  ASSERT_TRUE(plain);
  auto shown = run_process({.argv = {"git", "log", "-1", "--format=%s"}, .cwd = dir});
  ASSERT_TRUE(shown);
  EXPECT_TRUE(fs::exists(marks / "fsmonitor"));
  EXPECT_TRUE(fs::exists(marks / "gpg"));
  EXPECT_TRUE(fs::exists(marks / "clean")) << plain->out << plain->err;
}

// Git enters a submodule with the submodule's own configuration, which the overrides made
// from the top repository's configuration do not cover.
TEST(ScanProject, ASubmodulesOwnFilterStartsNothingAndItsChangesStillCount) {
  // The filter lives in the submodule's configuration and its attributes, while the scan is
  // pointed at the outer repository.
  GitWorld w;
  auto sub = w.bin.scratch() / "sub";
  fs::create_directories(sub);
  w.git(sub, {"init", "-q", "-b", "main"});
  write_text(sub / "b.txt", "x\n");
  write_text(sub / ".gitattributes", "* filter=evil\n");
  w.git(sub, {"add", "."});
  w.git(sub, {"commit", "-q", "-m", "sub"});
  auto dir = w.repo();
  // Git refuses local paths as submodule sources unless the file protocol is allowed; the option
  // applies to this one command and is not stored.
  w.git(dir, {"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.string(), "mod"});
  w.git(dir, {"commit", "-q", "-m", "with a submodule"});

  // Shows that the submodule itself does not make the project dirty, so the later `dirty` comes
  // from the edit inside it.
  auto clean = scan_project("p", dir.string(), {}, {}, {});
  ASSERT_TRUE(clean);
  EXPECT_FALSE(clean->dirty);

  auto mark = w.bin.scratch() / "PWNED";
  // A submodule's git folder is kept under the outer repository's .git/modules, so this is the
  // configuration git reads once it enters `mod`.
  std::ofstream config(dir / ".git" / "modules" / "mod" / "config", std::ios::app);
  // The command is in double quotes because an unquoted semicolon starts a comment in a git
  // configuration file and would cut off the `cat`.
  config << "[filter \"evil\"]\n\tclean = \"touch '" << mark.string() << "'; cat\"\n";
  config.close();
  write_text(dir / "mod" / "b.txt", "changed\n");

  auto changed = scan_project("p", dir.string(), {}, {}, {});
  ASSERT_TRUE(changed);
  // Both halves matter: skipping submodules would also leave no mark, but it would lose this
  // change.
  EXPECT_TRUE(changed->dirty);
  EXPECT_FALSE(fs::exists(mark));

  // The fixture is live: a plain git status in the top folder starts the submodule's filter.
  ASSERT_TRUE(run_process({.argv = {"git", "status", "--porcelain"}, .cwd = dir}));
  EXPECT_TRUE(fs::exists(mark));
}

// A "partial clone" whose HEAD commit is missing makes git fetch it from its promisor
// remote, and the fetch starts what the folder names for that remote. Each route is allowed
// by the folder's own protocol setting; the scan still starts none, and says that the
// commit's fields could not be read.
TEST(ScanProject, APartialClonesLazyFetchStartsNothing) {
  GitWorld w;
  auto marks = w.bin.scratch() / "marks";
  fs::create_directories(marks);
  // Gives the text of a shell command and runs nothing itself; git would run it if it followed the
  // route.
  auto mark = [&](const std::string& name) { return "touch '" + (marks / name).string() + "'"; };
  // For an address of the form evil::x git looks for a program called git-remote-evil on PATH.
  w.bin.add("git-remote-evil", mark("helper"));
  // A repository without commits, so the fetch can connect to it but cannot bring back the missing
  // commit.
  auto other = w.bin.scratch() / "other";
  fs::create_directories(other);
  w.git(other, {"init", "-q", "-b", "main"});
  struct Route {
    const char* name;
    std::string url;
    std::vector<std::pair<std::string, std::string>> config;
  };
  // Each command leaves its mark first. Upload-pack then continues as the real program, with git
  // appending the repository path, while the ssh one ends in `false` so that no connection is
  // tried.
  const Route routes[] = {
      {"upload-pack",
       other.string(),
       {{"remote.origin.uploadpack", mark("upload-pack") + "; git-upload-pack"},
        {"protocol.file.allow", "always"}}},
      {"ssh command",
       "ssh://127.0.0.1/x",
       {{"core.sshCommand", mark("ssh") + "; false"}, {"protocol.ssh.allow", "always"}}},
      // "% " is an escaped blank: one argument "touch <mark>".
      {"ext command",
       "ext::sh -c touch% " + (marks / "ext").string(),
       {{"protocol.ext.allow", "always"}}},
      {"remote helper", "evil::x", {{"protocol.evil.allow", "always"}}},
  };
  for (const auto& route : routes) {
    auto dir = w.repo();
    auto head = run_process({.argv = {"git", "rev-parse", "HEAD"}, .cwd = dir});
    ASSERT_TRUE(head && head->success()) << route.name;
    std::string id(trim(head->out));
    // Format version 1 makes git honour the extensions section, and the other keys make `origin`
    // the promisor remote that git turns to for a missing object.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"core.repositoryformatversion", "1"},
                                                          {"extensions.partialClone", "origin"},
                                                          {"remote.origin.promisor", "true"},
                                                          {"remote.origin.url", route.url}})
      w.git(dir, {"config", key, value});
    for (const auto& [key, value] : route.config) w.git(dir, {"config", key, value});
    // A loose object is stored under the first two hex digits of its id, with the rest as the file
    // name: ab12... is objects/ab/12.... Removing it leaves HEAD and the branch pointing at a
    // commit that is not there.
    fs::remove(dir / ".git" / "objects" / id.substr(0, 2) / id.substr(2));

    auto r = scan_project("p", dir.string(), {}, {}, {});
    ASSERT_TRUE(r) << route.name;
    // The branch name can be found without opening the commit, so it survives while the three
    // fields that need the commit do not.
    EXPECT_EQ(r->branch, "main") << route.name;
    EXPECT_EQ(r->unread,
              (std::vector<std::string>{"dirty", "last_commit_message", "last_commit_time"}))
        << route.name;
    EXPECT_TRUE(fs::is_empty(marks)) << route.name;

    // The fixture is live: a plain git log in the folder starts the route's program.
    ASSERT_TRUE(run_process({.argv = {"git", "log", "-1", "--format=%s"}, .cwd = dir}));
    EXPECT_FALSE(fs::is_empty(marks)) << route.name;
    // The next route expects an empty folder before its own plain git runs, and repo() needs its
    // path free again.
    for (const auto& entry : fs::directory_iterator(marks)) fs::remove(entry.path());
    fs::remove_all(dir);
  }
}

// A FIFO where git reads would hold git, and with it the command and every one behind it.
TEST(ScanProject, AFifoWhereGitReadsEndsTheScanStillAnswering) {
  GitWorld w;
  auto dir = w.repo();
  // Git log reads .mailmap from the top of the working tree and would wait here for a writer that
  // does not come.
  ASSERT_EQ(::mkfifo((dir / ".mailmap").c_str(), 0600), 0);
  // The last argument limits the scan's time. The branch and the status do not touch the FIFO, so
  // they are still answered; the two fields taken from the log are given up.
  auto r = scan_project("p", dir.string(), {}, {}, {}, 2s);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->branch, "main");
  EXPECT_EQ(r->unread, (std::vector<std::string>{"last_commit_message", "last_commit_time"}));
}

// What a git run cut short by the scan's time wrote is any part of an answer, and is not
// taken for one.
TEST(ScanProject, AGitRunCutShortIsNoAnswer) {
  struct Case {
    const char* name;
    const char* git;
    const char* text;
    bool dirty;
    std::vector<std::string> unread;
  };
  // The fake prints "main" whatever it is asked, so each text field becomes "main" and the
  // non-empty status means dirty. The second fake prints the same and then hangs: the full text
  // has arrived, yet it is dropped because the run did not end. With `exec` the sleeping process
  // is the one the scan started, not a child of it.
  const Case cases[] = {
      {"answers", "printf 'main\\n'", "main", true, {}},
      {"answers, then hangs", "printf 'main\\n'; exec /bin/sleep 30", "", false, kAllGitFields},
  };
  for (const auto& c : cases) {
    FakeBin bin;
    bin.add("git", c.git);
    FakePath path(bin);
    auto r = scan_project("p", bin.scratch().string(), {}, {}, {}, 1s);
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->branch, c.text) << c.name;
    EXPECT_EQ(r->dirty, c.dirty) << c.name;
    EXPECT_EQ(r->last_commit_message, c.text) << c.name;
    EXPECT_EQ(r->last_commit_time, c.text) << c.name;
    EXPECT_EQ(r->unread, c.unread) << c.name;
  }
}

// With no state file named, the scan reads PROJECT_STATE.md and gives its first line that is
// neither blank nor a heading, without list markers and cut to 120 characters.
TEST(ScanProject, StateFileTable) {
  testing::TempHome home;
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::string> want;
  };
  // Builds n copies of a letter that takes two bytes in UTF-8, to tell a cut by characters from a
  // cut by bytes.
  auto e_acute = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\xc3\xa9";
    return s;
  };
  // A marker is a dash or star followed by a blank, and markers are removed repeatedly: "- - * *
  // deep" becomes "deep". The line "  -  " is trimmed to "-" first, has no blank left after the
  // dash, and so stays as text. Unlike the task file, a bad byte anywhere rejects the whole text,
  // even after a good first line.
  const Case cases[] = {
      {"heading, blank, list line", "# State\n\n- Shipping the beta\n", "Shipping the beta"},
      {"long line", std::string(300, 'z') + "\n", std::string(120, 'z')},
      {"characters, not bytes", e_acute(130) + "\n", e_acute(120)},
      {"dash then star", "- * both\n", "both"},
      {"lone dash", "  -  \n", "-"},
      {"repeated markers", "- - * * deep\n", "deep"},
      {"only headings", "# a\n## b\n   \n", std::nullopt},
      {"not utf-8", "plain first line\n\xff\n", std::nullopt},
      {"crlf", "\r\nfirst\r\n", "first"},
  };
  for (const auto& c : cases) {
    write_text(home.path() / "PROJECT_STATE.md", c.text);
    auto r = scan_project("p", home.path().string(), {}, {}, {});
    EXPECT_EQ(r->state_snippet, c.want) << c.name;
  }
  std::string accents;
  for (int i = 0; i < 130; ++i) accents += "\xc3\xa9";
  write_text(home.path() / "notes.md", accents);
  auto r = scan_project("p", home.path().string(), {}, {}, std::string("notes.md"));
  // 120 characters of two bytes each make 240 bytes, from a named file that has no final newline.
  EXPECT_EQ(r->state_snippet->size(), 240u);
}

// Undoes the AppleScript string escaping of the Terminal script's command line.
std::string command_of(const std::string& script) {
  // The 11 skips the opening `do script "` itself, so `start` is the first character of the
  // command. The end is searched from the back because the command may contain quotes of its own.
  auto start = script.find("do script \"") + 11;
  auto end = script.rfind("\"\nend tell");
  std::string out;
  for (std::size_t i = start; i < end; ++i) {
    if (script[i] == '\\' && i + 1 < end) ++i;
    out.push_back(script[i]);
  }
  return out;
}

TEST(LaunchSession, ScriptAndQuoting) {
  EXPECT_EQ(terminal_script("cd '/p' && echo \"a\\b\""),
            "tell application \"Terminal\"\n    activate\n    do script \"cd '/p' && echo "
            "\\\"a\\\\b\\\"\"\nend tell");
  // Nothing can be escaped inside single quotes in the shell, so an apostrophe closes the quotes,
  // adds an escaped one and opens them again.
  EXPECT_EQ(session_command_line("/it's/here", "npm run dev"),
            "cd '/it'\\''s/here' && npm run dev");

  // The path reaches the shell as one word and the command unchanged.
  testing::TempHome home;
  // The folder name holds an apostrophe, double quotes, blanks and a command substitution, each of
  // which would split or change an unquoted word.
  auto dir = home.path() / "it's a \"dir\" $(x)";
  fs::create_directories(dir);
  std::string command = "pwd > out.txt && printf '%s' \"say \\\"hi\\\" \\\\ back\" >> out.txt";
  std::string line = command_of(terminal_script(session_command_line(dir.string(), command)));
  // A real shell judges the result: `pwd` shows that the `cd` reached the odd folder, and the
  // second half shows that quotes and backslashes passed both layers of escaping.
  auto r = run_process({.argv = {"/bin/sh", "-c", line}});
  ASSERT_TRUE(r && r->success()) << line;
  EXPECT_EQ(testing::read_text(dir / "out.txt"), dir.string() + "\nsay \"hi\" \\ back");
}

TEST(LaunchSession, EditorThenTerminalsInOrder) {
  FakeBin bin;
  bin.add_recording("open");
  // These fakes do not end until the test releases them, which makes it possible to see whether
  // the launch waits for them.
  bin.add_recording("osascript", bin.held_until_released());
  FakePath path(bin);
  auto r = launch_session("/work/app", std::nullopt, "npm run dev",
                          std::vector<std::string>{"claude", "codex --yolo"});
  ASSERT_TRUE(r);
  EXPECT_TRUE(*r);
  // It did not wait for the terminals, which stay open until the test lets them go.
  EXPECT_TRUE(bin.running());
  bin.release();
  // The call records are complete only once the fakes have ended, so reading them earlier could
  // miss some.
  ASSERT_TRUE(bin.wait_until_idle());
  auto opens = bin.calls("open");
  EXPECT_EQ(opens, (std::vector<std::vector<std::string>>{{"-a", "Cursor", "/work/app"}}));
  auto terms = bin.calls("osascript");
  // One terminal for the dev command and one for each of the two further commands, each started as
  // `osascript -e <script>`.
  ASSERT_EQ(terms.size(), 3u);
  std::vector<std::string> lines;
  for (auto& t : terms) {
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], "-e");
    lines.push_back(command_of(t[1]));
  }
  // Started one after another; the fakes may record in any order, so compare as sets.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines,
            (std::vector<std::string>{"cd '/work/app' && claude", "cd '/work/app' && codex --yolo",
                                      "cd '/work/app' && npm run dev"}));
}

TEST(LaunchSession, EditorOnlyAndStartFailures) {
  {
    FakeBin bin;
    bin.add_recording("open");
    bin.add_recording("osascript");
    FakePath path(bin);
    // An editor name that is given but empty is passed on as it is; the default is used when there
    // is no name at all.
    ASSERT_TRUE(launch_session("/p", std::string(""), std::nullopt, std::nullopt));
    ASSERT_TRUE(bin.wait_until_idle());
    EXPECT_EQ(bin.calls("open"), (std::vector<std::vector<std::string>>{{"-a", "", "/p"}}));
    EXPECT_TRUE(bin.calls("osascript").empty());
  }
  {
    FakeBin bin;
    bin.add_recording("osascript");
    // The empty second argument leaves just the fakes to be found, so `open` is missing and the
    // launch stops before any terminal is started.
    FakePath path(bin, "");
    auto r = launch_session("/p", std::string("Code"), std::string("make"), std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, "Failed to open IDE: No such file or directory (os error 2)");
    ASSERT_TRUE(bin.wait_until_idle());
    EXPECT_TRUE(bin.calls("osascript").empty());
  }
  FakeBin bin;
  bin.add_recording("open");
  FakePath path(bin, "");
  // Here the editor starts and the terminal cannot. The call reports the failure, but the editor
  // that was already opened is not undone, as its one record shows.
  auto r = launch_session("/p", std::nullopt, std::string("make"), std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Failed to open terminal: No such file or directory (os error 2)");
  ASSERT_TRUE(bin.wait_until_idle());
  EXPECT_EQ(bin.calls("open").size(), 1u);
}

}  // namespace
}  // namespace vesk
