#pragma once
// Sealed blobs and the key vault. A sealed blob is a 24-byte random nonce followed by the
// XChaCha20-Poly1305 ciphertext (no associated data) and its 16-byte tag.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/text.h"
#include "lib/app_state.h"
#include "lib/db.h"
#include "lib/digests.h"

namespace vesk {

using Key32 = std::array<unsigned char, 32>;

inline constexpr std::size_t kNonceBytes = 24;
inline constexpr std::size_t kTagBytes = 16;

inline constexpr std::string_view kMasterKeyAccount = "master_key";
inline constexpr std::string_view kWalletKeyAccount = "wallet_private_key";

// Seals under a fresh nonce: nonce || ciphertext || tag.
Result<Blob> encrypt_bytes(const Key32& key, std::span<const unsigned char> plaintext);
// Opens nonce || ciphertext || tag; "Decryption failed" for a wrong key, a changed byte or
// a blob too short to hold a nonce and a tag.
Result<Blob> decrypt_bytes(const Key32& key, std::span<const unsigned char> sealed);
// Keys and nonces that come from storage or callers as bytes: "Invalid key length" unless
// the key is 32 bytes (checked first), "Decryption failed" for a nonce of another length
// than 24 bytes.
Result<Blob> encrypt_bytes(std::span<const unsigned char> key,
                           std::span<const unsigned char> plaintext);
Result<Blob> decrypt_bytes(std::span<const unsigned char> key, std::span<const unsigned char> nonce,
                           std::span<const unsigned char> ciphertext);
Result<Key32> key_from_bytes(std::span<const unsigned char> bytes);

// Random bytes from the operating system.
Blob random_bytes(std::size_t n);

// The master key: the credential store's entry, else master.key, else a new one (a new key
// only when the store says the entry is absent).
Result<Key32> get_master_key(AppState& state);
Result<Blob> wrap_with_master(AppState& state, std::span<const unsigned char> plaintext);
Result<Blob> unwrap_with_master(AppState& state, std::span<const unsigned char> sealed);

// The wallet private key, kept both in the credential store and sealed in wallet.key.enc.
Result<void> store_wallet_key(AppState& state, std::string_view private_key_hex);
Result<std::optional<std::string>> load_wallet_key(AppState& state);
Result<void> delete_wallet_key(AppState& state);

// true when the PIN matches; unlocks and records the event then.
Result<bool> verify_pin(AppState& state, std::string_view pin);
Result<void> lock_app(AppState& state);

}  // namespace vesk
