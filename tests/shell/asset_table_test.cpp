/*
 * Compresses small files with brotli, builds a table from them and checks what it serves: the
 * original bytes for an exact path, 404 for anything else, and 500 when a stream does not decode
 * to its recorded size. The fixture keeps paths, plain text and streams in parallel vectors, so
 * one index links an entry to the bytes expected back. A last test covers the script hash, which
 * needs no table.
 */
#include "shell/asset_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

struct Fixture {
  std::vector<std::string> paths, plain, streams;
  std::vector<EmbeddedFile> files;

  explicit Fixture(std::vector<std::pair<std::string, std::string>> contents) {
    for (auto& [p, c] : contents) {
      paths.push_back(p);
      plain.push_back(c);
      streams.push_back(brotli_compress(c));
    }
    // Entries are made only after the string vectors have stopped growing, so an entry that merely
    // refers to a string cannot be left dangling by a reallocation.
    for (std::size_t i = 0; i < paths.size(); ++i)
      files.push_back({paths[i], streams[i], plain[i].size()});
  }
};

std::string binary_bytes() {
  std::string s;
  // 7919 is odd, so each run of 256 steps yields every byte value once (0, 239, 222, ...), zero
  // included. The largest product, about 554 million, fits an int.
  for (int i = 0; i < 70000; ++i) s.push_back(static_cast<char>((i * 7919) % 256));
  return s;
}

TEST(AssetTableTest, ServesEveryFileAsItWasBeforeCompression) {
  // Given out of order: the table must not rely on the generator's sorting.
  Fixture f({{"/index.html", "<!doctype html><title>VESK</title>"},
             {"/assets/index-Ca0YIwUV.css", "body{margin:0}"},
             {"/assets/font.woff2", binary_bytes()},
             {"/assets/empty.js", ""}});
  AssetTable table(f.files);
  ASSERT_EQ(table.size(), 4u);
  for (std::size_t i = 0; i < f.paths.size(); ++i) {
    auto r = table.serve(f.paths[i]);
    EXPECT_EQ(r.status, 200) << f.paths[i];
    EXPECT_EQ(r.body, f.plain[i]) << f.paths[i];
  }
  EXPECT_EQ(table.serve("/index.html").mime_type, "text/html");
  EXPECT_EQ(table.serve("/assets/font.woff2").mime_type, "font/woff2");
  // The page is 34 bytes long, so the bound leaves room for a little framing but not for a large
  // fixed overhead.
  EXPECT_LT(f.streams[0].size(), 60u);
}

TEST(AssetTableTest, AnswersOnlyTheExactPath) {
  Fixture f({{"/index.html", "page"}, {"/assets/app.js", "code"}});
  AssetTable table(f.files);
  // The near misses rule out matching by prefix, ignoring case, tidying ".." or "//", and cutting
  // off a query.
  const char* misses[] = {"/",
                          "",
                          "index.html",
                          "/index.html/",
                          "/INDEX.html",
                          "/index.htm",
                          "/assets/../index.html",
                          "/assets//app.js",
                          "/assets/app.js?x=1",
                          "/assets/app.j",
                          "/assets/app.jsx"};
  for (const char* path : misses) {
    auto r = table.serve(path);
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_EQ(r.mime_type, "text/plain") << path;
    EXPECT_EQ(table.find(path), nullptr) << path;
  }
  EXPECT_EQ(table.serve("/assets/app.js").status, 200);
}

TEST(AssetTableTest, AStreamThatDoesNotDecodeToItsSizeFailsWithoutServingIt) {
  std::string good = brotli_compress("hello world");
  // The good stream decodes to 11 bytes, so recorded sizes of 5 and 50 are wrong in either
  // direction.
  std::vector<EmbeddedFile> files{
      {"/short.txt", good, 5},  // longer than recorded
      {"/long.txt", good, 50},  // shorter than recorded
      {"/garbage.txt", "not brotli", 4},
  };
  AssetTable table(files);
  for (const auto& f : files) {
    auto r = table.serve(f.path);
    EXPECT_EQ(r.status, 500) << f.path;
    EXPECT_NE(r.body, "hello world");
  }
}

TEST(AssetTableTest, ScriptHashIsThePolicyFormOfSha256) {
  // Known digests: SHA-256 of "" and of "abc".
  EXPECT_EQ(script_hash(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // Two quotes, the seven characters of "sha256-" and 44 of base64 for a 32-byte digest make 53.
  EXPECT_EQ(script_hash("abc").size(), 53u);
}

}  // namespace
}  // namespace vesk
