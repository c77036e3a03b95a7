/*
 * Checks that a path's extension alone decides its content type, whatever its letter case, with a
 * type for opaque bytes when the extension is missing or not known.
 */
#include "shell/mime_types.h"

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(MimeTypesTest, ByExtensionInAnyCase) {
  // Only what follows the last dot of the last path segment counts: app.js.map is judged by map,
  // archive.tar.gz by gz, and the dot in /assets.v2/file belongs to a folder. A name that begins
  // with its only dot has no extension.
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-Ca0YIwUV.js", "text/javascript"},
      {"/assets/worker.mjs", "text/javascript"},
      {"/assets/index-Ca0YIwUV.css", "text/css"},
      {"/assets/vesk-logo-abc.svg", "image/svg+xml"},
      {"/assets/space-grotesk-latin-400-normal.woff2", "font/woff2"},
      {"/assets/jetbrains-mono-greek-400-normal.woff", "font/woff"},
      {"/icons/32x32.png", "image/png"},
      {"/photo.JPG", "image/jpeg"},
      {"/Index.HTML", "text/html"},
      {"/manifest.json", "application/json"},
      {"/app.js.map", "application/json"},
      {"/favicon.ico", "image/x-icon"},
      {"/module.wasm", "application/wasm"},
      // No extension, a dot folder, a leading-dot name and unknown extensions: opaque bytes.
      {"/LICENSE", "application/octet-stream"},
      {"/assets.v2/file", "application/octet-stream"},
      {"/.hidden", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace vesk
