/*
 * Maps a path's extension to a content type through a fixed table. The result points to string
 * literals, so it stays valid for the whole run and callers may keep the view.
 */
#include "shell/mime_types.h"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace vesk {

std::string_view mime_type_for(std::string_view path) {
  // Keys must be in lower case, since the extension is lowered before the comparison.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> kTypes{{
      {"html", "text/html"},       {"htm", "text/html"},
      {"js", "text/javascript"},   {"mjs", "text/javascript"},
      {"css", "text/css"},         {"json", "application/json"},
      {"map", "application/json"}, {"webmanifest", "application/manifest+json"},
      {"svg", "image/svg+xml"},    {"png", "image/png"},
      {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},        {"webp", "image/webp"},
      {"ico", "image/x-icon"},     {"woff", "font/woff"},
      {"woff2", "font/woff2"},     {"ttf", "font/ttf"},
      {"otf", "font/otf"},         {"wasm", "application/wasm"},
      {"txt", "text/plain"},       {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},        {"webm", "video/webm"},
  }};
  auto slash = path.rfind('/');
  auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  // A dot at the start of the name marks a hidden file, not an extension, so "/.html" is opaque. A
  // name that ends in a dot gives an empty extension, which matches no key.
  if (dot == std::string_view::npos || dot == 0) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // tolower is undefined for negative values other than EOF, hence the cast for bytes above 0x7f.
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [key, type] : kTypes)
    if (key == ext) return type;
  return "application/octet-stream";
}

}  // namespace vesk
