#pragma once
// Sealed blobs and the key vault. A sealed blob is a 24-byte random nonce followed by the
// XChaCha20-Poly1305 ciphertext (no associated data) and its 16-byte tag.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "lib/app_state.h"
#include "lib/db.h"
#include "lib/error.h"

namespace vesk {

using Key32 = std::array<unsigned char, 32>;

Result<Blob> encrypt_bytes(const Key32& key, std::span<const unsigned char> plaintext);
Result<Blob> decrypt_bytes(const Key32& key, std::span<const unsigned char> sealed);

// The master key: the credential store's entry, else master.key, else a new one (see the
// implementation for when a new key may be made).
Result<Key32> get_master_key(AppState& state);
Result<Blob> wrap_with_master(AppState& state, std::span<const unsigned char> plaintext);
Result<Blob> unwrap_with_master(AppState& state, std::span<const unsigned char> sealed);

// Lower-case hexadecimal SHA-256 of the text's bytes.
std::string hash_text(std::string_view text);
// hash_text of salt + ":" + pin.
std::string hash_pin(std::string_view salt, std::string_view pin);

}  // namespace vesk
