#pragma once
#include <string>

namespace vesk {

// A version-4 UUID in lower-case text.
std::string new_uuid();

}  // namespace vesk
