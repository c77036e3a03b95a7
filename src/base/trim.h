#pragma once
// White space as the Unicode White_Space property counts it, which is what the outside
// programs' answers and feed texts are trimmed of.
#include <string_view>

namespace vesk {

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Whether any character of the text is white space or a control character (C0, DEL, C1).
bool has_space_or_control(std::string_view text);

}  // namespace vesk
