#pragma once
// Where a download that our page starts is saved: the user's download folder, under the name
// the page suggested, reduced to a plain file name that cannot reach another folder, and
// never over a file that is already there.

#include <filesystem>
#include <string>
#include <string_view>

namespace vesk {

// The suggested name as a plain file name: no folder part, no control characters, no
// leading dots; "download" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", ... that does not exist in
// `folder`.
std::filesystem::path unused_download_path(const std::filesystem::path& folder,
                                           std::string_view suggested);

}  // namespace vesk
