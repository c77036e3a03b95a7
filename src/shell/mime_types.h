#pragma once
#include <string_view>

namespace vesk {

// The content type that the custom scheme answers with, by the path's extension (any case);
// unknown extensions are served as opaque bytes.
std::string_view mime_type_for(std::string_view path);

}  // namespace vesk
