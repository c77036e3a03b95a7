/*
 * Checks the UTF-8 text functions with raw byte strings, so that the result does not hang on the
 * source file's encoding. One table sends every sample through validation, lossy repair, trimming
 * and splitting into characters, which must agree on what counts as a character. Smaller tests
 * cover cutting at a byte limit, finding spaces or control characters, and lower-casing.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

// One table for every text function, so the decoder's verdict on each sequence is the
// same wherever the text goes.
TEST(TextTest, OneVerdictPerSequence) {
  // For text that is not valid, lossy has one replacement character for each bad byte, and chars
  // counts each of those as one. A cut-off ` E2 82` is thus a space and two replacements, 3 in
  // all.
  struct Case {
    const char* name;
    std::string text;
    bool valid;
    std::string lossy;
    std::string trimmed;
    std::size_t chars;
  };
  // The UTF-8 bytes of U+FFFD, the replacement character.
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"empty", "", true, "", "", 0},
      {"ascii", " a b ", true, " a b ", "a b", 5},
      {"two-byte", "\xC3\xA9", true, "\xC3\xA9", "\xC3\xA9", 1},
      {"four-byte", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", 1},
      {"no-break and ideographic spaces", "\xC2\xA0x\xE3\x80\x80", true, "\xC2\xA0x\xE3\x80\x80",
       "x", 3},
      {"line separator and NEL", "\xE2\x80\xA8x\xC2\x85", true, "\xE2\x80\xA8x\xC2\x85", "x", 3},
      {"zero-width space is not white space", "\xE2\x80\x8Bx", true, "\xE2\x80\x8Bx",
       "\xE2\x80\x8Bx", 2},
      // An over-long encoded space is no character at all, so trimming keeps it.
      {"over-long space", "\xC0\xA0x\xC0\xA0", false, fffd + fffd + "x" + fffd + fffd,
       "\xC0\xA0x\xC0\xA0", 5},
      {"over-long three-byte", "\xE0\x80\xAF", false, fffd + fffd + fffd, "\xE0\x80\xAF", 3},
      {"surrogate", "\xED\xA0\x80", false, fffd + fffd + fffd, "\xED\xA0\x80", 3},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, fffd + fffd + fffd + fffd, "\xF4\x90\x80\x80",
       4},
      {"cut short", " \xE2\x82", false, " " + fffd + fffd, "\xE2\x82", 3},
      {"stray continuation", "\x80 ", false, fffd + " ", "\x80", 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.name;
    EXPECT_EQ(utf8_lossy(c.text), c.lossy) << c.name;
    EXPECT_EQ(trim(c.text), c.trimmed) << c.name;
    // Trimming one end and then the other must give the same as trimming both at once.
    EXPECT_EQ(trim_end(trim_start(c.text)), c.trimmed) << c.name;
    EXPECT_EQ(utf8_chars(c.text).size(), c.chars) << c.name;
    // Repair must leave nothing to repair, whatever went in.
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.text))) << c.name;
  }
}

// The limit is in bytes and a character that does not fit whole is dropped, so the result may be
// shorter than asked for. Limit 2 falls inside the two-byte character and gives back `a`; limit 6
// is one byte short of the four-byte one and gives 3 bytes. A limit past the end gives the whole
// text.
TEST(TextTest, PrefixEndsOnACharacterBoundary) {
  const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80";  // 1 + 2 + 4 bytes
  EXPECT_EQ(utf8_prefix(text, 0), "");
  EXPECT_EQ(utf8_prefix(text, 1), "a");
  EXPECT_EQ(utf8_prefix(text, 2), "a");
  EXPECT_EQ(utf8_prefix(text, 3), "a\xC3\xA9");
  EXPECT_EQ(utf8_prefix(text, 6), "a\xC3\xA9");
  EXPECT_EQ(utf8_prefix(text, 7), text);
  EXPECT_EQ(utf8_prefix(text, 100), text);
}

// The two C1 rows begin with the same byte C2 as the no-break space, while the accented letters
// begin with C3, so a test on single bytes would not do: 9F and A0 count only as part of a decoded
// character.
TEST(TextTest, SpaceOrControl) {
  struct Case {
    std::string text;
    bool expected;
  };
  const Case cases[] = {
      {"plain", false},
      {"tab\there", true},
      {"del\x7F", true},
      {"nbsp\xC2\xA0", true},
      {"c1\xC2\x85", true},
      {"c1\xC2\x9F", true},
      {"\xC3\xA9t\xC3\xA9", false},
      {"\xC0\xA0", false},  // over-long space: no character
  };
  for (const auto& c : cases) EXPECT_EQ(has_space_or_control(c.text), c.expected) << c.text;
}

TEST(TextTest, LowerCaseBeyondAscii) {
  EXPECT_EQ(lower_unicode("ABC \xC3\x89T\xC3\x89"), "abc \xC3\xA9t\xC3\xA9");
  // A sigma on its own becomes the ordinary small form, not the one used at the end of a word.
  EXPECT_EQ(lower_unicode("\xCE\xA3"), "\xCF\x83");   // Greek capital sigma
  // The result is three bytes from two, so lower-casing may lengthen a text and cannot be done in
  // place.
  EXPECT_EQ(lower_unicode("\xC4\xB0"), "i\xCC\x87");  // I with dot above: two characters
  // Bytes that form no character pass through unchanged, and the letters on both sides are still
  // lowered.
  EXPECT_EQ(lower_unicode("A\xC0\xA0Z"), "a\xC0\xA0z");
}

}  // namespace
}  // namespace vesk
