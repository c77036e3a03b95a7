#pragma once
// Hexadecimal text of keys handed over by callers (digits and a to f in either case).

#include <span>
#include <string>
#include <string_view>

#include "base/blob.h"
#include "base/error.h"

namespace vesk {

// "Odd number of digits" is tested before the characters; a bad character gives
// "Invalid character 'x' at position N" with its zero-based byte position.
Result<Blob> hex_decode(std::string_view text);

// Lower-case hexadecimal text.
std::string to_hex(std::span<const unsigned char> bytes);

}  // namespace vesk
