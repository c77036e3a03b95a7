/*
 * Checks how bytes are sealed under a key and where the master key comes from. encrypt_bytes and
 * decrypt_bytes are given the key, while wrap_with_master and unwrap_with_master get it through
 * the app state. get_master_key tries the credential store, then the master.key file, and makes a
 * new key only if neither gives one and the store could be read. The tests swap in a fake store
 * and set its entries and failures before the lookup, so leftovers from an earlier step affect the
 * next one.
 */
#include "lib/vault.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>

#include "base/base64.h"
#include "support/fake_credentials.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

using testing::FakeCredentials;
using testing::TempHome;

Blob bytes_of(std::string_view text) {
  return Blob(text.begin(), text.end());
}

class VaultTest : public ::testing::Test {
 protected:
  // The members are built in this order and destroyed in reverse: the state needs the folder of
  // home, and the fake is installed in the state.
  TempHome home;
  std::unique_ptr<AppState> state = testing::make_state(home);
  std::shared_ptr<FakeCredentials> store = testing::use_fake_credentials(*state);

  void write_master_file(const std::string& text) {
    std::ofstream(state->data_dir / "master.key", std::ios::binary) << text;
  }
};

TEST(SealedBlob, LayoutIsNonceCiphertextTagWithoutAssociatedData) {
  Key32 key;
  randombytes_buf(key.data(), key.size());
  auto plain = bytes_of("attack at dawn");
  auto sealed = encrypt_bytes(key, plain);
  ASSERT_TRUE(sealed);
  // The extra 40 bytes are 24 of nonce and 16 of tag, so the 14-byte text gives 54 bytes.
  ASSERT_EQ(sealed->size(), plain.size() + 40);
  // Opened by the primitive itself, with bytes 0..23 as the nonce and no associated data.
  Blob out(plain.size());
  unsigned long long len = 0;
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &len, nullptr,
                                                       sealed->data() + 24, sealed->size() - 24,
                                                       nullptr, 0, sealed->data(), key.data()),
            0);
  EXPECT_EQ(out, plain);

  auto again = encrypt_bytes(key, plain);
  ASSERT_TRUE(again);
  EXPECT_NE(*sealed, *again) << "every sealing draws a fresh nonce";
  EXPECT_EQ(*decrypt_bytes(key, *again), plain);
}

TEST(SealedBlob, KeyAndNonceChecks) {
  Blob short_key(31, 1), long_key(33, 1), key(32, 1);
  Blob nonce(24, 0), ciphertext(40, 0);
  EXPECT_EQ(encrypt_bytes(short_key, bytes_of("x")).error().message, "Invalid key length");
  // The key is checked before the nonce.
  EXPECT_EQ(decrypt_bytes(long_key, Blob(3), ciphertext).error().message, "Invalid key length");
  EXPECT_EQ(decrypt_bytes(key, Blob(23), ciphertext).error().message, "Decryption failed");
  EXPECT_EQ(decrypt_bytes(key, Blob(25), ciphertext).error().message, "Decryption failed");

  auto sealed = encrypt_bytes(key, bytes_of("hello"));
  ASSERT_TRUE(sealed);
  // The form with three arguments takes the nonce and the ciphertext apart, so a sealed blob cut
  // at byte 24 must open with it.
  std::span<const unsigned char> s(*sealed);
  auto opened = decrypt_bytes(key, s.first(24), s.subspan(24));
  ASSERT_TRUE(opened);
  EXPECT_EQ(*opened, bytes_of("hello"));
}

TEST_F(VaultTest, UnwrapTableOfBlobs) {
  auto sealed_empty = wrap_with_master(*state, Blob{});
  ASSERT_TRUE(sealed_empty);
  ASSERT_EQ(sealed_empty->size(), 40u);
  auto sealed = wrap_with_master(*state, bytes_of("session key bytes"));
  ASSERT_TRUE(sealed);

  struct Case {
    const char* label;
    Blob blob;
    const char* error;  // nullptr: opens
  };
  // A length of 24 is the least that passes the length check. Up to 39 bytes there is no room for
  // the 16-byte tag after the nonce, so decryption fails.
  std::vector<Case> cases = {
      {"23 bytes", Blob(23, 7), "Wrapped blob too short"},
      {"24 bytes", Blob(24, 7), "Decryption failed"},
      {"39 bytes", Blob(39, 7), "Decryption failed"},
      {"40 bytes sealed empty", *sealed_empty, nullptr},
  };
  // The sealed text has 17 + 40 = 57 bytes: indexes 0, 5 and 23 lie in the nonce, 24 and 30 in the
  // ciphertext, and 56 in the tag. A single changed bit in each of these parts must be refused.
  for (std::size_t i : {0ul, 5ul, 23ul, 24ul, 30ul, sealed->size() - 1}) {
    Blob flipped = *sealed;
    flipped[i] ^= 0x01;
    cases.push_back({"flipped byte", flipped, "Decryption failed"});
  }
  for (const auto& c : cases) {
    auto r = unwrap_with_master(*state, c.blob);
    if (c.error) {
      ASSERT_FALSE(r) << c.label;
      EXPECT_EQ(r.error().message, c.error) << c.label;
    } else {
      EXPECT_TRUE(r && r->empty()) << c.label;
    }
  }
  EXPECT_EQ(*unwrap_with_master(*state, *sealed), bytes_of("session key bytes"));

  // A blob too short to hold a nonce is refused before the store is asked for the key.
  store->reads = 0;
  // Had the key been read first, the error would be this planted one and the counter would not
  // stay at zero.
  store->fail_read["master_key"] = "keyring locked";
  EXPECT_EQ(unwrap_with_master(*state, Blob(23)).error().message, "Wrapped blob too short");
  EXPECT_EQ(store->reads, 0);
}

TEST(Digests, HashTextAndPin) {
  EXPECT_EQ(hash_text(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hash_text("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hash_pin("salt", "1234"), hash_text("salt:1234"));
  // The PIN is hashed as given, without trimming, so a trailing space makes it a different PIN.
  EXPECT_NE(hash_pin("salt", "1234 "), hash_pin("salt", "1234"));
}

TEST_F(VaultTest, NewMasterKeyIsStoredAndStable) {
  auto first = get_master_key(*state);
  ASSERT_TRUE(first);
  ASSERT_EQ(store->entries.count("master_key"), 1u);
  // In base64, 32 bytes make 11 groups of four characters, the last one padded.
  EXPECT_EQ(store->entries["master_key"].size(), 44u);
  EXPECT_EQ(*base64_decode(store->entries["master_key"]), Blob(first->begin(), first->end()));
  EXPECT_EQ(*get_master_key(*state), *first);
  EXPECT_FALSE(std::filesystem::exists(state->data_dir / "master.key"));
}

TEST_F(VaultTest, MasterKeySources) {
  Key32 file_key;
  randombytes_buf(file_key.data(), file_key.size());
  auto file_text = base64_encode(file_key);
  Blob k31(31, 3), k33(33, 3);

  struct Case {
    const char* label;
    std::optional<std::string> entry;  // the store's text before the lookup
    std::optional<std::string> read_error;
    std::optional<std::string> file;  // master.key's text
    // What the lookup must give: "file" (the file's key), "new" (a fresh stored key) or an
    // error text.
    std::string outcome;
    std::optional<std::string> entry_after;  // nullopt: left as it was
  };
  // An entry that is absent or does not decode to 32 bytes gives way to master.key, and to a new
  // key if the file is no use either. A failed read is different: the store may still hold a key,
  // so the error is returned instead of a new key that could replace it, unless the file supplies
  // one.
  const std::vector<Case> cases = {
      {"file with line end", std::nullopt, std::nullopt, file_text + "\n", "file", file_text},
      {"file with spaces", std::nullopt, std::nullopt, "  " + file_text + "\r\n", "file",
       file_text},
      {"entry of 31 bytes", base64_encode(k31), std::nullopt, std::nullopt, "new", std::nullopt},
      {"entry of 33 bytes", base64_encode(k33), std::nullopt, std::nullopt, "new", std::nullopt},
      {"entry not base64, file good", "not base64!", std::nullopt, file_text, "file", file_text},
      {"entry of 31 bytes, file good", base64_encode(k31), std::nullopt, file_text, "file",
       file_text},
      {"file of wrong length", std::nullopt, std::nullopt, base64_encode(k33), "new", std::nullopt},
      {"read fails, no file", std::nullopt, "keyring locked", std::nullopt, "keyring locked",
       std::nullopt},
      {"read fails, bad file", std::nullopt, "access refused", "garbage", "access refused",
       std::nullopt},
      {"read fails, good file", std::nullopt, "keyring locked", file_text, "file", file_text},
  };
  for (const auto& c : cases) {
    TempHome h;
    auto s = testing::make_state(h);
    auto fake = testing::use_fake_credentials(*s);
    if (c.entry) fake->entries["master_key"] = *c.entry;
    if (c.read_error) fake->fail_read["master_key"] = *c.read_error;
    if (c.file) std::ofstream(s->data_dir / "master.key", std::ios::binary) << *c.file;
    auto before = fake->entries;

    auto key = get_master_key(*s);
    if (c.outcome == "file") {
      ASSERT_TRUE(key) << c.label << ": " << key.error().message;
      EXPECT_EQ(*key, file_key) << c.label;
    } else if (c.outcome == "new") {
      ASSERT_TRUE(key) << c.label << ": " << key.error().message;
      EXPECT_EQ(fake->entries["master_key"], base64_encode(*key)) << c.label;
      // On the copy, operator[] adds an empty string if the case had no entry, so this line serves
      // for both a missing and a replaced entry.
      EXPECT_NE(fake->entries["master_key"], before["master_key"]) << c.label;
    } else {
      ASSERT_FALSE(key) << c.label;
      EXPECT_EQ(key.error().message, c.outcome) << c.label;
      EXPECT_EQ(fake->entries, before) << c.label << ": nothing may be created";
    }
    if (c.entry_after) {
      EXPECT_EQ(fake->entries["master_key"], *c.entry_after) << c.label;
    }
    // master.key is a source only, never written.
    if (c.file) {
      std::ifstream in(s->data_dir / "master.key", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.file) << c.label;
    }
  }
}

TEST_F(VaultTest, MasterKeyStoreFailures) {
  store->fail_entry["master_key"] = "bad entry";
  EXPECT_EQ(get_master_key(*state).error().message, "bad entry");
  EXPECT_EQ(wrap_with_master(*state, bytes_of("x")).error().message, "bad entry");
  // Otherwise getting the entry would go on failing and the write failure below would not be
  // reached.
  store->fail_entry.clear();

  store->fail_write["master_key"] = "write refused";
  // A new key that cannot be saved is not handed out, since data sealed with it could not be
  // opened once the key is gone.
  EXPECT_EQ(get_master_key(*state).error().message, "Failed to persist master key: write refused");
  EXPECT_TRUE(store->entries.empty());

  // A key taken from master.key is copied into the store; a failing copy does not matter.
  Key32 file_key{};
  file_key[0] = 9;
  write_master_file(base64_encode(file_key));
  // The write failure set above is still in force, so the copy into the store fails here. The key
  // is returned all the same, because master.key still holds it.
  EXPECT_EQ(*get_master_key(*state), file_key);
}

}  // namespace
}  // namespace vesk
