#include "base/trim.h"

namespace vesk {
namespace {

bool is_white_code_point(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Length in bytes of a white-space character at the start of `s`, or 0.
std::size_t white_at_start(std::string_view s) {
  if (s.empty()) return 0;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (b(0) < 0x80) return is_white_code_point(b(0)) ? 1 : 0;
  if ((b(0) & 0xE0) == 0xC0 && s.size() >= 2 && (b(1) & 0xC0) == 0x80) {
    char32_t c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    return is_white_code_point(c) ? 2 : 0;
  }
  if ((b(0) & 0xF0) == 0xE0 && s.size() >= 3 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
    char32_t c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    return is_white_code_point(c) ? 3 : 0;
  }
  return 0;
}

// Length in bytes of a white-space character at the end of `s`, or 0.
std::size_t white_at_end(std::string_view s) {
  if (s.empty()) return 0;
  std::size_t start = s.size() - 1;
  // Step back over continuation bytes (white space is at most three bytes long).
  while (start > 0 && s.size() - start < 3 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80)
    --start;
  std::size_t n = white_at_start(s.substr(start));
  return n == s.size() - start ? n : 0;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  while (std::size_t n = white_at_start(text)) text.remove_prefix(n);
  return text;
}

std::string_view trim_end(std::string_view text) {
  while (std::size_t n = white_at_end(text)) text.remove_suffix(n);
  return text;
}

bool has_space_or_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
    if (white_at_start(text.substr(i))) return true;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  return trim_end(trim_start(text));
}

}  // namespace vesk
