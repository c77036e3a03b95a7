/*
 * Trims and lower-cases UTF-8 text one character at a time, working on code points instead of
 * bytes. Both public functions rest on one strict decoder and differ in what they do when it
 * refuses the bytes: trimming stops there, while lower-casing copies a single byte and tries again
 * at the next.
 */
#include "lib/agents/unicode_text.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <optional>

namespace vesk {
namespace {

struct Decoded {
  char32_t cp;
  std::size_t len;
};

// One well-formed UTF-8 character at the start of `s`, or nothing.
std::optional<Decoded> decode_one(std::string_view s) {
  if (s.empty()) return std::nullopt;
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return Decoded{b0, 1};
  // Lead bytes 0x80 to 0xC1 give 0: continuation bytes cannot start a character, and 0xC0 and 0xC1
  // could only begin overlong forms of ASCII.
  std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (len == 0 || b0 > 0xF4 || s.size() < len) return std::nullopt;
  // Keeps the lead byte's payload bits. For E2 80 83 the mask is 0x0F, leaving 2, and the loop
  // shifts in 0 and 3 to reach 0x2003.
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Without the overlong check, E0 80 A0 would decode to 0x20 and be trimmed as a space.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  return Decoded{cp, len};
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The White_Space property of the Unicode character database.
bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// The last character of `s` when it is well-formed.
std::optional<Decoded> decode_last(std::string_view s) {
  for (std::size_t back = 1; back <= 4 && back <= s.size(); ++back) {
    auto b = static_cast<unsigned char>(s[s.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    auto d = decode_one(s.substr(s.size() - back));
    // The character must reach exactly to the end: in 'A' followed by a stray 0x80, the decoder
    // takes one byte but `back` is 2, so nothing is returned.
    if (d && d->len == back) return d;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  while (auto d = decode_one(text)) {
    if (!is_unicode_space(d->cp)) break;
    text.remove_prefix(d->len);
  }
  while (auto d = decode_last(text)) {
    if (!is_unicode_space(d->cp)) break;
    text.remove_suffix(d->len);
  }
  return text;
}

std::string lower_unicode(std::string_view text) {
  // The C.UTF-8 locale carries the Unicode case tables whatever the user's locale is;
  // it is made once and never changed.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  // Only a starting size: U+0130 takes two bytes in and three out.
  out.reserve(text.size());
  while (!text.empty()) {
    auto d = decode_one(text);
    if (!d) {
      out.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    char32_t cp = d->cp;
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    } else if (cp == 0x130) {
      // Capital I with dot above lower-cases to two characters: i and a combining dot.
      out += "i\xCC\x87";
      text.remove_prefix(d->len);
      continue;
    } else if (utf8) {
      // If the locale could not be made, this step is skipped and the character is written back
      // unchanged.
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    }
    append_utf8(out, cp);
    text.remove_prefix(d->len);
  }
  return out;
}

}  // namespace vesk
