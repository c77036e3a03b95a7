#pragma once
// Standard base64 (RFC 4648 alphabet, "=" padding), the form of every raw byte string that
// travels inside JSON or a text column.

#include <span>
#include <string>
#include <string_view>

#include "base/blob.h"
#include "base/error.h"

namespace vesk {

std::string base64_encode(std::span<const unsigned char> bytes);
inline std::string base64_encode(std::string_view text) {
  return base64_encode(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

// Strict: no white space, padding as the standard writes it, and the unused bits of the
// last character zero. Fails with a Base64 error naming what is wrong.
Result<Blob> base64_decode(std::string_view text);

}  // namespace vesk
