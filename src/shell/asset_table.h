#pragma once
// The embedded front end as the custom scheme serves it: exact paths, decompressed bodies.

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "shell/embedded.h"

namespace vesk {

struct AssetResponse {
  int status = 200;
  std::string_view reason = "OK";
  std::string_view mime_type;
  std::string body;
};

class AssetTable {
 public:
  AssetTable() = default;
  // `files` must outlive the table; they need not be sorted.
  explicit AssetTable(std::span<const EmbeddedFile> files);

  std::size_t size() const { return files_.size(); }
  const EmbeddedFile* find(std::string_view path) const;
  // The file whose key equals `path` byte for byte; anything else answers 404.
  AssetResponse serve(std::string_view path) const;

 private:
  std::span<const EmbeddedFile> files_;
  std::vector<const EmbeddedFile*> sorted_;
};

std::string brotli_compress(std::string_view bytes);
Result<std::string> brotli_decompress(std::string_view stream, std::size_t size);

// The policy's form of a script's digest: 'sha256-' + base64 of SHA-256 + "'".
std::string script_hash(std::string_view bytes);

}  // namespace vesk
