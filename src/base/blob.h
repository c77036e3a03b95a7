#pragma once
// Bytes as the database, base64 and hex hand them over.

#include <vector>

namespace vesk {

using Blob = std::vector<unsigned char>;

}  // namespace vesk
