#pragma once
// UTF-8 text: one decoder for the whole back end, and what is built on it. Well-formed
// means the standard's form: no over-long encodings, no surrogates, nothing past U+10FFFF.
// White space is the Unicode White_Space property, which is what outside programs'
// answers, feed texts and names typed by users are trimmed of.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

struct Utf8Char {
  char32_t code_point;
  std::size_t length;  // in bytes
};

// The well-formed character at the start of `text`, or none.
std::optional<Utf8Char> decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view text);
// Invalid sequences become U+FFFD, as outside programs' output is read.
std::string utf8_lossy(std::string_view bytes);
// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);
// The longest suffix of at most `max_bytes` bytes that starts on a character boundary.
std::string_view utf8_suffix(std::string_view text, std::size_t max_bytes);
// The characters of the text, each as its bytes; a byte that begins no well-formed
// character counts as one character of its own.
std::vector<std::string_view> utf8_chars(std::string_view text);

bool is_unicode_space(char32_t c);
// Without the white space at the ends; bytes that are not well-formed are never white
// space, so they stay.
std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);
// Whether any character of the text is white space or a control character (C0, DEL, C1).
bool has_space_or_control(std::string_view text);

// Each character mapped to its lower-case form; invalid sequences are kept byte for byte.
std::string lower_unicode(std::string_view text);

}  // namespace vesk
