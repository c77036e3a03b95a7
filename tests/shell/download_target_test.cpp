/*
 * Checks two steps of saving a download: turning a suggested name into a plain file name, and
 * picking a path in a folder that is not yet taken. The second works in a temporary folder that
 * fills up as the test runs, so each expectation depends on the files made before it.
 */
#include "shell/download_target.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/text.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

TEST(DownloadTargetTest, SuggestedNamesBecomePlainFileNames) {
  struct Case {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"screenshot-1700000000000.png", "screenshot-1700000000000.png"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.txt", "c.txt"},
      {"tab\tand\nnewline.txt", "tabandnewline.txt"},
      {"...", "download"},
      {"", "download"},
      {"  spaced name.png  ", "spaced name.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.name) << c.suggested;
  // Long names keep their last 200 bytes, from a character's start.
  struct Long {
    std::string suggested, name;
  } longs[] = {
      {std::string(300, 'x') + ".png", std::string(196, 'x') + ".png"},
      {[] {
         // 150 two-byte characters and x.png make 305 bytes. The last 200 would start at byte 105,
         // inside a character, so the cut moves to 106: 97 characters and x.png remain, 199 bytes.
         std::string e;
         for (int i = 0; i < 150; ++i) e += "\xC3\xA9";  // é
         return e + "x.png";
       }(),
       [] {
         std::string e;
         for (int i = 0; i < 97; ++i) e += "\xC3\xA9";
         return e + "x.png";
       }()},
  };
  for (const auto& c : longs) {
    auto name = safe_download_name(c.suggested);
    EXPECT_EQ(name, c.name);
    EXPECT_TRUE(is_valid_utf8(name));
  }
}

TEST(DownloadTargetTest, AnExistingFileIsNeverReplaced) {
  vesk::testing::TempHome home;
  auto folder = home.path();
  EXPECT_EQ(unused_download_path(folder, "shot.png"), folder / "shot.png");
  std::ofstream(folder / "shot.png") << "x";
  EXPECT_EQ(unused_download_path(folder, "shot.png"), folder / "shot (1).png");
  std::ofstream(folder / "shot (1).png") << "x";
  EXPECT_EQ(unused_download_path(folder, "shot.png"), folder / "shot (2).png");
  // A link whose target does not exist still occupies its name. The number goes before .tar.gz as
  // a whole.
  std::filesystem::create_symlink("/nowhere", folder / "a.tar.gz");
  EXPECT_EQ(unused_download_path(folder, "a.tar.gz"), folder / "a (1).tar.gz");
  std::ofstream(folder / "README") << "x";
  EXPECT_EQ(unused_download_path(folder, "README"), folder / "README (1)");
}

}  // namespace
}  // namespace vesk
