#pragma once
// What the fuzz targets share: cutting one input into parts, and a private scratch folder
// that lives as long as the fuzzing process.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vesk::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parts of `text` between the separator lines "\n--\n", at most `count`; the last part
// keeps any further separators. Seeds stay readable this way.
inline std::vector<std::string_view> parts(std::string_view text, std::size_t count) {
  std::vector<std::string_view> out;
  constexpr std::string_view kSeparator = "\n--\n";
  while (out.size() + 1 < count) {
    auto at = text.find(kSeparator);
    if (at == std::string_view::npos) break;
    out.push_back(text.substr(0, at));
    text.remove_prefix(at + kSeparator.size());
  }
  out.push_back(text);
  out.resize(count);
  return out;
}

// Removed when the process exits (libFuzzer ends a timed run through exit()).
inline std::filesystem::path scratch_dir() {
  static const std::filesystem::path dir = [] {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vesk-fuzz-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return std::filesystem::path(tmpl);
  }();
  static const bool cleanup = [] {
    return std::atexit([] {
             std::error_code ec;
             std::filesystem::remove_all(dir, ec);
           }) == 0;
  }();
  (void)cleanup;
  return dir;
}

}  // namespace vesk::fuzz
