#include "lib/vault.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>

#include "base/base64.h"
#include "base/hex.h"
#include "lib/audit.h"
#include "platform/private_files.h"

namespace vesk {
namespace {

// sodium_init is idempotent and thread-safe; calling it before each primitive keeps the
// library usable without a start-up step of its own.
void ensure_sodium() {
  if (sodium_init() < 0) std::abort();  // no usable random source: nothing can be sealed
}

Error decryption_failed() {
  return Error{ErrorKind::General, "Decryption failed"};
}

Result<Blob> seal(const unsigned char* key, std::span<const unsigned char> plaintext) {
  ensure_sodium();
  Blob out(kNonceBytes + plaintext.size() + kTagBytes);
  randombytes_buf(out.data(), kNonceBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kNonceBytes, &written,
                                                 plaintext.data(), plaintext.size(), nullptr, 0,
                                                 nullptr, out.data(), key) != 0)
    return fail("Encryption failed");
  out.resize(kNonceBytes + written);
  return out;
}

Result<Blob> open_sealed(const unsigned char* key, std::span<const unsigned char> nonce,
                         std::span<const unsigned char> ciphertext) {
  ensure_sodium();
  if (nonce.size() != kNonceBytes || ciphertext.size() < kTagBytes)
    return std::unexpected(decryption_failed());
  Blob out(ciphertext.size() - kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, ciphertext.data(),
                                                 ciphertext.size(), nullptr, 0, nonce.data(),
                                                 key) != 0)
    return std::unexpected(decryption_failed());
  out.resize(written);
  return out;
}

// The text of a key as the store or master.key holds it; nullopt for anything that is not
// exactly 32 bytes of padded standard base64.
std::optional<Key32> key_from_text(std::string_view text) {
  auto bytes = base64_decode(trim(text));
  if (!bytes || bytes->size() != 32) return std::nullopt;
  Key32 key{};
  std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}

bool is_wallet_hex(std::string_view text) {
  return text.size() == 64 && hex_decode(text).has_value();
}

std::filesystem::path wallet_file(const AppState& state) {
  return state.data_dir / "wallet.key.enc";
}

}  // namespace

Blob random_bytes(std::size_t n) {
  ensure_sodium();
  Blob out(n);
  randombytes_buf(out.data(), n);
  return out;
}

Result<Key32> key_from_bytes(std::span<const unsigned char> bytes) {
  if (bytes.size() != 32) return fail("Invalid key length");
  Key32 key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

Result<Blob> encrypt_bytes(const Key32& key, std::span<const unsigned char> plaintext) {
  return seal(key.data(), plaintext);
}

Result<Blob> encrypt_bytes(std::span<const unsigned char> key,
                           std::span<const unsigned char> plaintext) {
  auto k = TRY(key_from_bytes(key));
  return seal(k.data(), plaintext);
}

Result<Blob> decrypt_bytes(const Key32& key, std::span<const unsigned char> sealed) {
  if (sealed.size() < kNonceBytes) return std::unexpected(decryption_failed());
  return open_sealed(key.data(), sealed.first(kNonceBytes), sealed.subspan(kNonceBytes));
}

Result<Blob> decrypt_bytes(std::span<const unsigned char> key, std::span<const unsigned char> nonce,
                           std::span<const unsigned char> ciphertext) {
  auto k = TRY(key_from_bytes(key));
  return open_sealed(k.data(), nonce, ciphertext);
}

Result<Key32> get_master_key(AppState& state) {
  auto& store = state.credentials;
  auto entry = TRY(store.entry(state.keychain_service, kMasterKeyAccount));
  auto stored = store.read(entry);
  if (stored && *stored) {
    if (auto key = key_from_text(**stored)) return *key;
  }
  auto key_file = state.data_dir / "master.key";
  if (entry_exists(key_file)) {
    if (auto text = read_whole_file(key_file)) {
      if (auto key = key_from_text(*text)) {
        (void)store.write(entry, trim(*text));
        return *key;
      }
    }
  }
  // A store that could not be read may still hold the key that every sealed chat key, the
  // device identity and the wallet file were made with; a new key here would lock them
  // away for good. Only an entry the store reports absent (or holding no usable key) is
  // replaced.
  if (!stored) return std::unexpected(stored.error());
  auto fresh = random_bytes(32);
  if (auto w = store.write(entry, base64_encode(fresh)); !w)
    return fail("Failed to persist master key: " + err_to_string(w.error()));
  Key32 key{};
  std::copy(fresh.begin(), fresh.end(), key.begin());
  return key;
}

Result<Blob> wrap_with_master(AppState& state, std::span<const unsigned char> plaintext) {
  auto key = TRY(get_master_key(state));
  return encrypt_bytes(key, plaintext);
}

Result<Blob> unwrap_with_master(AppState& state, std::span<const unsigned char> sealed) {
  if (sealed.size() < kNonceBytes) return fail("Wrapped blob too short");
  auto key = TRY(get_master_key(state));
  return decrypt_bytes(key, sealed);
}

Result<void> store_wallet_key(AppState& state, std::string_view private_key_hex) {
  auto text = trim(private_key_hex);
  if (text.size() != 64) return fail("Private key must be exactly 64 hex characters (32 bytes)");
  auto bytes = hex_decode(text);
  if (!bytes) return fail("Invalid hex: " + bytes.error().message);
  auto sealed = TRY(wrap_with_master(state, *bytes));
  sodium_memzero(bytes->data(), bytes->size());
  TRY(write_private_file(wallet_file(state), sealed));
  auto& store = state.credentials;
  auto entry = TRY(store.entry(state.keychain_service, kWalletKeyAccount));
  if (!store.write(entry, text)) {
    // The file now holds the new key; an entry left holding a previous wallet's key would be
    // what load_wallet_key answers first.
    (void)store.remove(entry);
  }
  return {};
}

namespace {

Result<std::string> read_wallet_file(AppState& state, const std::filesystem::path& path) {
  auto raw = TRY(read_whole_file(path));
  auto sealed = std::span(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
  auto plain = TRY(unwrap_with_master(state, sealed));
  auto hex = to_hex(plain);
  sodium_memzero(plain.data(), plain.size());
  return hex;
}

bool same_hex(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

Result<std::optional<std::string>> load_wallet_key(AppState& state) {
  auto& store = state.credentials;
  auto entry = TRY(store.entry(state.keychain_service, kWalletKeyAccount));
  std::optional<std::string> from_entry;
  if (auto stored = store.read(entry); stored && *stored) {
    auto text = trim(**stored);
    if (is_wallet_hex(text)) from_entry = std::string(text);
  }
  auto path = wallet_file(state);
  if (!entry_exists(path)) return from_entry;
  auto from_file = read_wallet_file(state, path);
  if (!from_entry) {
    if (!from_file) return std::unexpected(from_file.error());
    return std::optional<std::string>{*from_file};
  }
  // The entry's name is the same for every data directory of this login session (two HOMEs
  // side by side), while the file is this directory's own: an entry holding another key was
  // written by another directory's user and is not this one's wallet.
  if (from_file && !same_hex(*from_file, *from_entry))
    return std::optional<std::string>{*from_file};
  return from_entry;
}

Result<void> delete_wallet_key(AppState& state) {
  auto& store = state.credentials;
  auto entry = TRY(store.entry(state.keychain_service, kWalletKeyAccount));
  (void)store.remove(entry);
  auto path = wallet_file(state);
  if (entry_exists(path) && ::unlink(path.c_str()) != 0) return std::unexpected(io_error(errno));
  return {};
}

Result<bool> verify_pin(AppState& state, std::string_view pin) {
  auto db = TRY(open_db(state.db_path));
  auto salt = TRY(get_setting(db, "pin_salt"));
  auto stored = TRY(get_setting(db, "pin_hash"));
  if (!salt || !stored) return false;
  auto digest = hash_pin(*salt, pin);
  if (digest.size() != stored->size() ||
      sodium_memcmp(digest.data(), stored->data(), digest.size()) != 0)
    return false;
  {
    auto flag = state.locked.lock();
    if (!flag) return fail("Lock state unavailable");
    **flag = false;
  }
  TRY(append_audit(state, "unlock", nlohmann::json{{"ok", true}}));
  return true;
}

Result<void> lock_app(AppState& state) {
  {
    auto flag = state.locked.lock();
    if (!flag) return fail("Lock state unavailable");
    **flag = true;
  }
  return append_audit(state, "lock", nlohmann::json{{"locked", true}});
}

}  // namespace vesk
