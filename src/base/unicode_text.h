#pragma once
// Cutting UTF-8 text by characters rather than bytes.

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The characters of valid UTF-8 text, each as its bytes; an invalid byte counts as one
// character of its own.
std::vector<std::string_view> utf8_chars(std::string_view text);

}  // namespace vesk
