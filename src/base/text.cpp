/*
 * Decodes, checks, cuts, trims and lower-cases UTF-8 text. The walks from the front take one
 * character from decode_utf8, act on it and drop its length from the view; where it finds none,
 * each function has its own answer, such as a replacement character, a kept byte or a stop. The
 * cutting functions look only at continuation bits and do not validate. Functions that return
 * views copy nothing, so the caller's text must outlive the result.
 */
#include "base/text.h"

#include <locale.h>
#include <wctype.h>

namespace vesk {
namespace {

// Expects a code point of at most U+10FFFF and does not check it. Each branch puts the high bits
// in the lead byte and six bits in every byte after it: U+20AC becomes E2 82 AC.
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

// The last character of `text` when it is well-formed.
std::optional<Utf8Char> decode_last(std::string_view text) {
  for (std::size_t back = 1; back <= 4 && back <= text.size(); ++back) {
    auto b = static_cast<unsigned char>(text[text.size() - back]);
    // Continuation bytes are stepped over until a lead or ASCII byte is found, at most four bytes
    // from the end.
    if ((b & 0xC0) == 0x80) continue;
    auto c = decode_utf8(text.substr(text.size() - back));
    // The character must reach exactly to the end. For "A" followed by a stray 0x80, the step back
    // lands on "A" with back = 2, but its length is 1, so there is no last character.
    if (c && c->length == back) return c;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<Utf8Char> decode_utf8(std::string_view text) {
  if (text.empty()) return std::nullopt;
  auto b0 = static_cast<unsigned char>(text[0]);
  if (b0 < 0x80) return Utf8Char{b0, 1};
  // C0 and C1 could only begin over-long forms, so they get length 0 just like stray continuation
  // bytes.
  std::size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (len == 0 || b0 > 0xF4 || text.size() < len) return std::nullopt;
  // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. E2 82 AC
  // starts as 2, becomes 0x82, then 0x20AC.
  char32_t cp = b0 & (0xFF >> (len + 1));
  for (std::size_t i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Over-long two-byte forms are already gone through the C2 bound, so only lengths 3 and 4 need a
  // minimum here.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return std::nullopt;
  return Utf8Char{cp, len};
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    auto c = decode_utf8(text);
    if (!c) return false;
    text.remove_prefix(c->length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    if (auto c = decode_utf8(bytes)) {
      out.append(bytes.substr(0, c->length));
      bytes.remove_prefix(c->length);
    } else {
      out += "\xEF\xBF\xBD";
      // Only one byte is dropped, so decoding resumes at the very next one; a cut-off E2 82 at the
      // end yields two replacement characters.
      bytes.remove_prefix(1);
    }
  }
  return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // The early return guarantees that text[cut] exists. For "a€" and a limit of 2, cut moves from 2
  // back to 1 and leaves "a".
  std::size_t cut = max_bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

std::string_view utf8_suffix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  // Moves forward rather than back, so the limit holds: "a€" with a limit of 2 gives an empty
  // view.
  std::size_t cut = text.size() - max_bytes;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  return text.substr(cut);
}

std::vector<std::string_view> utf8_chars(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    auto c = decode_utf8(text);
    // Counting an undecodable byte as 1 also keeps the loop moving.
    std::size_t n = c ? c->length : 1;
    out.push_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_start(std::string_view text) {
  // Empty text decodes to nothing, which ends the loop when all of it was white space.
  while (auto c = decode_utf8(text)) {
    if (!is_unicode_space(c->code_point)) break;
    text.remove_prefix(c->length);
  }
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (auto c = decode_last(text)) {
    if (!is_unicode_space(c->code_point)) break;
    text.remove_suffix(c->length);
  }
  return text;
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

bool has_space_or_control(std::string_view text) {
  while (!text.empty()) {
    auto c = decode_utf8(text);
    if (!c) {
      // A stray byte is no character, but a C0 control or DEL is one byte whatever follows.
      text.remove_prefix(1);
      continue;
    }
    char32_t cp = c->code_point;
    if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || is_unicode_space(cp)) return true;
    text.remove_prefix(c->length);
  }
  return false;
}

std::string lower_unicode(std::string_view text) {
  // The C.UTF-8 locale carries the Unicode case tables whatever the user's locale is;
  // it is made once and never changed.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    auto c = decode_utf8(text);
    if (!c) {
      out.push_back(text[0]);
      text.remove_prefix(1);
      continue;
    }
    char32_t cp = c->code_point;
    // ASCII is handled without the locale, so it is lower-cased even if the locale could not be
    // made.
    if (cp < 0x80) {
      if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
    } else if (cp == 0x130) {
      // Capital I with dot above lower-cases to two characters: i and a combining dot.
      out += "i\xCC\x87";
      text.remove_prefix(c->length);
      continue;
    } else if (utf8) {
      // This call maps one character to one character, which is why U+0130 is handled apart.
      // Without the locale, other characters beyond ASCII pass through unchanged.
      cp = static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
    }
    append_utf8(out, cp);
    text.remove_prefix(c->length);
  }
  return out;
}

}  // namespace vesk
