#pragma once
// What the build embeds in the executable: the front end's files (each one Brotli stream),
// the hashes of its scripts, the host configuration's sources and the window icon. A
// generated source file defines `embedded_bundle()` for the programs that show the window.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vesk {

struct EmbeddedFile {
  std::string_view path;    // from the site root: "/index.html", "/assets/..."
  std::string_view brotli;  // one complete Brotli stream
  std::size_t size;         // bytes once decompressed
};

struct EmbeddedBundle {
  std::span<const EmbeddedFile> files;  // sorted by path
  std::span<const std::string_view> script_hashes;
  std::string_view host_json;
  std::string_view window_json;
  std::string_view policy_json;
  std::string_view permissions_json;
  std::string_view origins_json;
  std::span<const std::uint8_t> window_icon_rgba;  // 32 x 32, RGBA, not premultiplied
};

const EmbeddedBundle& embedded_bundle();

}  // namespace vesk
