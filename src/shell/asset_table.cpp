/*
 * Looks up embedded front-end files by exact path and turns a match into a response, with the
 * Brotli and script-hash helpers beside it. The constructor builds an index of pointers sorted by
 * path, find searches that index, and serve decompresses the match anew on each call, so no
 * decompressed body is kept. The index points into the caller's array, so copies of a table refer
 * to the same entries.
 */
#include "shell/asset_table.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>

#include "shell/mime_types.h"

namespace vesk {

AssetTable::AssetTable(std::span<const EmbeddedFile> files) : files_(files) {
  sorted_.reserve(files.size());
  for (const auto& f : files) sorted_.push_back(&f);
  std::sort(sorted_.begin(), sorted_.end(),
            [](const EmbeddedFile* a, const EmbeddedFile* b) { return a->path < b->path; });
}

const EmbeddedFile* AssetTable::find(std::string_view path) const {
  auto it = std::lower_bound(sorted_.begin(), sorted_.end(), path,
                             [](const EmbeddedFile* f, std::string_view p) { return f->path < p; });
  // lower_bound gives the first path that is not less than the one asked for, which may be a
  // different file: asking for "/b" among "/a" and "/c" lands on "/c". Hence the test for
  // equality.
  if (it == sorted_.end() || (*it)->path != path) return nullptr;
  return *it;
}

AssetResponse AssetTable::serve(std::string_view path) const {
  const EmbeddedFile* file = find(path);
  if (!file) return {404, "Not Found", "text/plain", "Not found: " + std::string(path)};
  auto body = brotli_decompress(file->brotli, file->size);
  if (!body) return {500, "Internal Server Error", "text/plain", body.error().message};
  return {200, "OK", mime_type_for(path), std::move(*body)};
}

std::string brotli_compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
  std::size_t out_size = out.size();
  // An empty input has a maximum of 0 in some library versions; one byte of room suffices.
  if (out.empty()) out.resize(out_size = 16);
  BROTLI_BOOL ok =
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                            &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  // An empty result can only mean failure, since even an empty input compresses to at least one
  // byte.
  if (!ok) return {};
  out.resize(out_size);
  return out;
}

Result<std::string> brotli_decompress(std::string_view stream, std::size_t size) {
  std::string out(size, '\0');
  std::size_t out_size = size;
  // One byte more than expected tells a stream that is longer than recorded.
  out.push_back('\0');
  out_size = out.size();
  auto result =
      BrotliDecoderDecompress(stream.size(), reinterpret_cast<const std::uint8_t*>(stream.data()),
                              &out_size, reinterpret_cast<std::uint8_t*>(out.data()));
  // With a recorded size of 10 the buffer holds 11 bytes. A stream of 11 decodes but reports 11
  // and is refused here, a longer one fails for lack of room, and a shorter one reports too few.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || out_size != size)
    return fail("embedded file is not a valid Brotli stream");
  out.resize(size);
  return out;
}

std::string script_hash(std::string_view bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  // The 32 digest bytes become 44 base64 characters, and the macro counts the closing NUL as well,
  // which lets the array be read as a C string below.
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

}  // namespace vesk
