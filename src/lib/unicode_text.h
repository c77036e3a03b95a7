#pragma once
// Character-level helpers for UTF-8 text: trimming by the Unicode White_Space property and
// cutting by characters rather than bytes.

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// Removes every Unicode white-space character (tab to carriage return, space, U+0085,
// U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000) from both ends.
std::string_view trim_unicode_space(std::string_view text);

// The characters of valid UTF-8 text, each as its bytes; an invalid byte counts as one
// character of its own.
std::vector<std::string_view> utf8_chars(std::string_view text);

}  // namespace vesk
