#pragma once
// The SHA-256 digests that the vault (PIN hashes) and the audit chain (entry and payload
// hashes) share, in lower-case hexadecimal.

#include <string>
#include <string_view>

#include "base/hex.h"

namespace vesk {

// Lower-case hexadecimal SHA-256 of the text's bytes.
std::string hash_text(std::string_view text);
// hash_text of salt + ":" + pin.
std::string hash_pin(std::string_view salt, std::string_view pin);

}  // namespace vesk
