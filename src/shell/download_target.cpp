/*
 * Reduces a suggested download name to a plain file name and finds a free path for it in a folder.
 * unused_download_path cleans the name first, then adds a counter until no entry has that name. It
 * only picks the path and creates nothing, so the name is not reserved.
 */
#include "shell/download_target.h"

#include <system_error>

#include "base/text.h"

namespace vesk {

std::string safe_download_name(std::string_view suggested) {
  auto slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : suggested) {
    // Without the cast, bytes of 0x80 and above would be negative where char is signed, and the
    // test below would strip them from UTF-8 names.
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) continue;
    name.push_back(c);
  }
  // This comes after control characters are gone, so one placed before a dot cannot shield it.
  // ".." becomes empty and ends as "download"; ".profile" becomes "profile".
  std::size_t start = name.find_first_not_of(". ");
  name = start == std::string::npos ? std::string() : name.substr(start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // A file name has room for 255 bytes; keep the end, where the extension is, from a
  // character's start.
  name = std::string(utf8_suffix(name, 200));
  return name.empty() ? "download" : name;
}

std::filesystem::path unused_download_path(const std::filesystem::path& folder,
                                           std::string_view suggested) {
  std::string name = safe_download_name(suggested);
  std::string stem = name;
  std::string ext;
  // The split is at the first dot, so "report.v2.pdf" is followed by "report (1).v2.pdf".
  if (auto dot = name.find('.'); dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);  // ".tar.gz" stays whole
  }
  std::error_code ec;
  auto candidate = folder / name;
  // symlink_status does not follow links, so a link whose target is missing still counts as a
  // taken name.
  for (int n = 1; std::filesystem::symlink_status(candidate, ec).type() !=
                  std::filesystem::file_type::not_found;
       ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ext);
  return candidate;
}

}  // namespace vesk
