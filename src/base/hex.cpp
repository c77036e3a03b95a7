/*
 * Turns hexadecimal text into bytes and back. Decoding reads two digits per byte and stops at the
 * first bad one, returning an error instead of a partial result; encoding cannot fail and writes
 * two digits for each byte. Empty input gives empty output both ways.
 */
#include "base/hex.h"

#include <cstdio>

namespace vesk {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character at `pos` for the error text: a whole UTF-8 sequence, so the message stays
// valid text, and control bytes escaped.
std::string char_at(std::string_view text, std::size_t pos) {
  auto c = static_cast<unsigned char>(text[pos]);
  std::size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  // The fallback length of 4 also catches continuation bytes, so they are escaped here, as is a
  // lead byte whose sequence would run past the end.
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xC0) || c > 0xF7 || pos + n > text.size()) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
    return buf;
  }
  return std::string(text.substr(pos, n));
}

}  // namespace

Result<Blob> hex_decode(std::string_view text) {
  if (text.size() % 2 != 0) return fail("Odd number of digits");
  Blob out;
  out.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int hi = digit_value(text[i]);
    int lo = digit_value(text[i + 1]);
    // The high digit is tested first, so the error names the leftmost bad character.
    for (std::size_t k : {i, i + 1}) {
      if (digit_value(text[k]) < 0)
        return fail("Invalid character '" + char_at(text, k) + "' at position " +
                    std::to_string(k));
    }
    // "3f" gives 3 * 16 + 15 = 63.
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return out;
}

std::string to_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

}  // namespace vesk
