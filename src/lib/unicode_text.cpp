/*
 * Splits UTF-8 text into characters and trims white space from its ends without copying the text.
 * Trimming splits the whole text first, then decodes characters inward from both ends until one is
 * not white space. The views returned point into the caller's buffer, which must outlive them.
 */
#include "lib/unicode_text.h"

namespace vesk {
namespace {

// Length of the UTF-8 sequence that starts at text[i], trusting the lead byte; a stray
// byte is a sequence of one.
std::size_t sequence_length(std::string_view text, std::size_t i) {
  auto c = static_cast<unsigned char>(text[i]);
  // The lead byte's high bits give the length: 0xE2 & 0xF0 is 0xE0, so three bytes.
  std::size_t n = c < 0x80             ? 1
                  : (c & 0xE0) == 0xC0 ? 2
                  : (c & 0xF0) == 0xE0 ? 3
                  : (c & 0xF8) == 0xF0 ? 4
                                       : 1;
  // Checked before the loop, which would otherwise read past the end of a cut-off sequence.
  if (i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

char32_t code_point(std::string_view ch) {
  auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(ch[k])); };
  switch (ch.size()) {
    case 2:
      return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3:
      // E3 80 80 gives 3 << 12 with zeros below, which is U+3000.
      return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4:
      return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default:
      return b(0);
  }
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::vector<std::string_view> utf8_chars(std::string_view text) {
  std::vector<std::string_view> out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = sequence_length(text, i);
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

std::string_view trim_unicode_space(std::string_view text) {
  auto chars = utf8_chars(text);
  std::size_t first = 0, last = chars.size();
  while (first < last && is_white_space(code_point(chars[first]))) ++first;
  while (last > first && is_white_space(code_point(chars[last - 1]))) --last;
  // With no character left, chars[first] below would lie past the end.
  if (first == last) return text.substr(0, 0);
  auto begin = static_cast<std::size_t>(chars[first].data() - text.data());
  auto end =
      static_cast<std::size_t>(chars[last - 1].data() - text.data()) + chars[last - 1].size();
  return text.substr(begin, end - begin);
}

}  // namespace vesk
