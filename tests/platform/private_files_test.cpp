/*
 * Checks in a temporary home that make_private_dirs gives each folder it creates owner-only
 * access, leaves existing folders' modes alone, and fails with an I/O error where a regular file
 * is in the way.
 */
#include "platform/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fake_bin.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

fs::perms mode_of(const fs::path& p) {
  return fs::status(p).permissions() & fs::perms::all;
}

TEST(PrivateDirs, EveryFolderMadeIsTheUsersAloneAndFoldersThereKeepTheirMode) {
  testing::TempHome home;
  auto kept = home.path() / "kept";
  fs::create_directory(kept);
  fs::permissions(kept, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  auto dir = kept / "a" / "b" / "c";
  // A mask of 0 strips no bits, so owner-only modes must come from the call itself. The mask
  // belongs to the whole process, so it is put back before any assertion can leave the test.
  mode_t old = ::umask(0);
  auto made = make_private_dirs(dir);
  ::umask(old);
  ASSERT_TRUE(made) << made.error().message;
  for (const auto& folder : {kept / "a", kept / "a" / "b", dir})
    EXPECT_EQ(mode_of(folder), fs::perms::owner_all) << folder;
  EXPECT_EQ(mode_of(kept), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  EXPECT_TRUE(make_private_dirs(dir)) << "a folder already there is no error";

  auto file = home.path() / "file";
  testing::write_text(file, "x");
  for (const auto& blocked : {file, file / "sub"}) {
    auto r = make_private_dirs(blocked);
    ASSERT_FALSE(r) << blocked;
    EXPECT_EQ(r.error().kind, ErrorKind::Io) << blocked;
  }
}

}  // namespace
}  // namespace vesk
