#pragma once
#include <string>
#include <string_view>

namespace vesk {

bool is_valid_utf8(std::string_view text);

// Invalid sequences become U+FFFD, as outside programs' output is read.
std::string utf8_lossy(std::string_view bytes);

// The longest prefix of at most `max_bytes` bytes that ends on a character boundary.
std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes);

}  // namespace vesk
