#pragma once
// Text clean-up of the agent subsystem, in the Unicode sense: names typed by users and the
// output of outside programs may carry any white space and letters beyond ASCII.

#include <string>
#include <string_view>

namespace vesk {

// Without the Unicode white space at both ends (invalid UTF-8 is left as it stands).
std::string_view trim_unicode(std::string_view text);

// Each character mapped to its lower-case form; invalid sequences are kept byte for byte.
std::string lower_unicode(std::string_view text);

}  // namespace vesk
