/*
 * Computes SHA-256 with libsodium; hash_pin joins its two parts and goes through hash_text, so
 * both give the same hex form.
 */
#include "lib/digests.h"

#include <sodium.h>

#include <cstdlib>

namespace vesk {

std::string hash_text(std::string_view text) {
  // Calling this each time is fine: once initialised, it returns 1.
  if (sodium_init() < 0) std::abort();  // libsodium could not start: nothing else can work
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return to_hex(digest);
}

std::string hash_pin(std::string_view salt, std::string_view pin) {
  std::string input;
  input.reserve(salt.size() + 1 + pin.size());
  input.append(salt).append(":").append(pin);
  return hash_text(input);
}

}  // namespace vesk
