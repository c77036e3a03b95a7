/*
 * Covers taking a message envelope into the store: naming a new chat, deriving its key, saving the
 * body and reading it back. Most tests send ingest_remote_envelope through the fixture, then look
 * at the chats row, list_messages and the audit events. When nonce and signature both hold the
 * marker, the body is base64 plaintext; otherwise both must be base64, and the body is read as
 * sealed under the chat's key. A message id already stored ends the work before anything is
 * written.
 */
#include "lib/ingest.h"

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/hex.h"
#include "lib/chats.h"
#include "support/store_world.h"

namespace vesk {
namespace {

using vesk::testing::StoreWorld;

const std::string kMarker(kPlaintextMarker);
const std::string kChat = "6f1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e";

// Puts the marker in both nonce and signature, which is what makes the body count as plaintext;
// tests of other forms overwrite those fields. The body is encoded as given, so an unreadable one
// can be sent too.
Json plaintext_envelope(const std::string& message_id, const std::string& sender,
                        const std::string& chat, std::int64_t ts, const std::string& body_json) {
  return {{"messageId", message_id}, {"senderId", sender},
          {"chatId", chat},          {"ciphertext", base64_encode(body_json)},
          {"timestamp", ts},         {"nonce", kMarker},
          {"signature", kMarker}};
}

class IngestTest : public StoreWorld {
 protected:
  // Gives name, type, creation time and update time as an array in that order, or a null Json when
  // the chat does not exist, which is how tests show that nothing was created.
  Json chat_row(const std::string& id) {
    auto conn = db();
    auto stmt =
        conn.prepare("SELECT name, chat_type, created_at, updated_at FROM chats WHERE id = ?1")
            .value();
    EXPECT_TRUE(stmt.bind(1, id));
    if (!stmt.step().value()) return nullptr;
    return {stmt.column_text(0), stmt.column_text(1), stmt.column_int(2), stmt.column_int(3)};
  }
};

// A trimmed sender of up to 14 characters is the name itself. A longer one keeps its first 6 and
// last 4 around three dots, so the 15 letters a to o become abcdef...lmno. A blank sender gives
// "Relay " and up to 8 characters of the chat id. Counting bytes instead could split a character
// or shorten a name that fits.
TEST(IngestNaming, CutsByCharacters) {
  struct Case {
    const char* label;
    std::string sender;
    std::string chat;
    std::string name;
  };
  std::string e_acute_14;
  for (int i = 0; i < 14; ++i) e_acute_14 += "\xc3\xa9";  // 14 characters, 28 bytes
  for (const auto& c : {
           Case{"blank", " \t\n", kChat, "Relay 6f1c2d3e"},
           Case{"empty", "", "abc", "Relay abc"},
           Case{"short_chat_id", "\xe3\x80\x80", "ab\xc3\xa9", "Relay ab\xc3\xa9"},
           Case{"fourteen", "abcdefghijklmn", kChat, "abcdefghijklmn"},
           Case{"fifteen", "abcdefghijklmno", kChat, "abcdef...lmno"},
           Case{"wallet_address", "0x52908400098527886E0F7030069857D2E4169EE7", kChat,
                "0x5290...9EE7"},
           Case{"surrounded_by_spaces", "  alice \xc2\xa0", kChat, "alice"},
           Case{"non_ascii_kept_whole", e_acute_14, kChat, e_acute_14},
           Case{"non_ascii_cut",
                "\xe2\x82\xac"
                "bcdefghijklmn\xf0\x9f\x98\x80",
                kChat,
                "\xe2\x82\xac"
                "bcdef...lmn\xf0\x9f\x98\x80"},
       }) {
    EXPECT_EQ(ingested_chat_name(c.sender, c.chat), c.name) << c.label;
  }
}

TEST(IngestKey, DerivedFromTheChatIdAlone) {
  // The expected bytes are fixed on purpose: a changed derivation would give another key for the
  // same chat id, and bodies sealed elsewhere under this one would no longer open.
  Key32 key = derive_chat_key(kChat);
  EXPECT_EQ(Blob(key.begin(), key.end()),
            hex_decode("3360d6465a8fd491199a8cc6940315269706537a6e34d3d947448d978ea02542").value());
}

TEST_F(IngestTest, FirstEnvelopeMakesADirectChatAtItsTime) {
  auto env = plaintext_envelope("m1", "  0x52908400098527886E0F7030069857D2E4169EE7 ", kChat, 5000,
                                R"({"content":"hello","replyTo":"m0","edited":false})");
  EXPECT_EQ(ok("ingest_remote_envelope", {{"envelope", env}}), true);
  // The name comes from the trimmed sender, and both times are the envelope's 5000, not the
  // clock's.
  EXPECT_EQ(chat_row(kChat), Json({"0x5290...9EE7", "direct", 5000, 5000}));
  EXPECT_EQ(audit_events(), std::vector<std::string>{"ingest_remote_envelope"});
  // The audited payload holds the two ids and nothing of the message text.
  EXPECT_EQ(last_payload_hash(), payload_hash({{"chatId", kChat}, {"messageId", "m1"}}));

  auto listed = ok("list_messages", {{"chatId", kChat}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["plaintext"], "hello");
  EXPECT_EQ(listed[0]["status"], "received");
  EXPECT_EQ(listed[0]["replyTo"], "m0");
  // The sender id is stored untrimmed; the stored ciphertext is the base64 text itself.
  EXPECT_EQ(listed[0]["senderId"], "  0x52908400098527886E0F7030069857D2E4169EE7 ");
  {
    auto conn = db();
    // typeof is needed because SQLite hands out a text value as bytes too, so the blob reads alone
    // would not tell the two storage types apart.
    auto row = conn.prepare("SELECT ciphertext, nonce, typeof(ciphertext) FROM messages").value();
    ASSERT_TRUE(row.step().value());
    std::string expected = env["ciphertext"];
    EXPECT_EQ(row.column_blob(0), Blob(expected.begin(), expected.end()));
    EXPECT_EQ(row.column_blob(1), Blob(kMarker.begin(), kMarker.end()));
    EXPECT_EQ(row.column_text(2), "blob");
  }
  EXPECT_EQ(ok("list_chats")[0]["unreadCount"], 1);

  // The chat's key is the derived one, read back the usual way.
  auto conn = db();
  Key32 derived = derive_chat_key(kChat);
  EXPECT_EQ(get_chat_session_key(*state, conn, kChat).value(),
            Blob(derived.begin(), derived.end()));
}

TEST_F(IngestTest, LaterEnvelopesMoveUpdatedAtEvenBack) {
  ok("ingest_remote_envelope",
     {{"envelope", plaintext_envelope("m1", "bob", kChat, 5000, R"({"content":"a"})")}});
  // Arrives second but is dated earlier. The update time is simply set to the envelope's, not to
  // the larger of the two, so it goes from 5000 back to 1000.
  ok("ingest_remote_envelope",
     {{"envelope", plaintext_envelope("m2", "carol", kChat, 1000, R"({"content":"b"})")}});
  // The chat keeps its first name and creation time.
  EXPECT_EQ(chat_row(kChat), Json({"bob", "direct", 5000, 1000}));
  auto listed = ok("list_messages", {{"chatId", kChat}});
  ASSERT_EQ(listed.size(), 2u);
  // Messages are listed by timestamp, not arrival: m2 at 1000 comes before m1 at 5000.
  EXPECT_EQ(listed[0]["plaintext"], "b");
}

TEST_F(IngestTest, KnownChatKeepsItsNameTypeAndKey) {
  auto chat = new_chat("mine");
  auto conn = db();
  // Taken before the envelope arrives. The derived key is for chats that ingest creates; putting
  // it over an existing key would make messages already sealed in that chat unreadable.
  auto key = get_chat_session_key(*state, conn, chat).value();
  ok("ingest_remote_envelope",
     {{"envelope", plaintext_envelope("m1", "bob", chat, 7, R"({"content":"a"})")}});
  EXPECT_EQ(chat_row(chat)[0], "mine");
  EXPECT_EQ(chat_row(chat)[1], "group");
  EXPECT_EQ(get_chat_session_key(*state, conn, chat).value(), key);
}

TEST_F(IngestTest, DuplicateMessageIdChangesNothing) {
  ok("ingest_remote_envelope",
     {{"envelope", plaintext_envelope("m1", "bob", kChat, 5000, R"({"content":"first"})")}});
  const std::string other = "7a1c2d3e-4a5b-4c6d-8e7f-901a2b3c4d5e";
  // The same message id comes from another sender for another chat. Ids count across all chats, so
  // the call answers true but creates no chat, moves no time and adds no audit event.
  EXPECT_EQ(ok("ingest_remote_envelope",
               {{"envelope", plaintext_envelope("m1", "eve", other, 9000, R"({"content":"x"})")}}),
            true);
  EXPECT_EQ(chat_row(other), nullptr);
  EXPECT_EQ(chat_row(kChat)[3], 5000);
  EXPECT_EQ(ok("list_messages", {{"chatId", kChat}})[0]["plaintext"], "first");
  EXPECT_EQ(audit_events().size(), 1u);
}

TEST_F(IngestTest, UnreadablePlaintextBodyIsStillStored) {
  // The body has no content key, so it does not decode. The message is kept all the same, and its
  // reply target m0 is lost with the rest of the body.
  ok("ingest_remote_envelope",
     {{"envelope", plaintext_envelope("m1", "bob", kChat, 1, R"({"replyTo":"m0"})")}});
  auto listed = ok("list_messages", {{"chatId", kChat}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["plaintext"], "[unable to decrypt]");
  EXPECT_EQ(listed[0]["replyTo"], nullptr);
}

TEST_F(IngestTest, OtherFormsMustBeBase64) {
  struct Case {
    const char* label;
    std::string nonce;
    std::string signature;
  };
  int n = 0;
  // One marker alone does not select the plaintext form, so the fields are decoded as base64. The
  // marker and the secretbox label contain hyphens, which the standard alphabet lacks, so each
  // case has one field that fails.
  for (const auto& c : {Case{"only_nonce_marker", kMarker, base64_encode("sig")},
                        Case{"only_signature_marker", base64_encode("nonce"), kMarker},
                        Case{"secret_box", base64_encode("nonce"), "vesk-e2e-secretbox-v1"}}) {
    // Fresh chat and message ids keep the cases apart, so no case can pass or fail through rows
    // left by another.
    std::string chat = "chat-" + std::to_string(++n);
    Json env = plaintext_envelope("m" + std::to_string(n), "bob", chat, 1, R"({"content":"a"})");
    env["nonce"] = c.nonce;
    env["signature"] = c.signature;
    auto reply = call("ingest_remote_envelope", {{"envelope", env}});
    ASSERT_FALSE(reply) << c.label;
    // The chat and the message are one write: a refused envelope leaves neither.
    EXPECT_EQ(chat_row(chat), nullptr) << c.label;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM messages"), 0);
  EXPECT_TRUE(audit_events().empty());
}

TEST_F(IngestTest, SealedFormReadsUnderTheDerivedKey) {
  Key32 key = derive_chat_key(kChat);
  Blob sealed = encrypt_bytes(key, text_bytes("sealed hello")).value();
  // encrypt_bytes puts its 24-byte nonce in front of the sealed data. The envelope carries the two
  // separately, so the result is cut at byte 24.
  std::span<const unsigned char> all(sealed);
  Json env = {{"messageId", "s1"},
              {"senderId", "bob"},
              {"chatId", kChat},
              {"ciphertext", base64_encode(all.subspan(24))},
              {"timestamp", 3},
              {"nonce", base64_encode(all.first(24))},
              {"signature", base64_encode("any signature")}};
  ASSERT_EQ(ok("ingest_remote_envelope", {{"envelope", env}}), true);
  // The same bytes under a nonce that does not match read as nothing.
  env["messageId"] = "s2";
  // The later time places s2 after s1 in the listing, where it is expected at index 1.
  env["timestamp"] = 4;
  // The nonce has the right length but the wrong value, so ingest accepts and stores the message,
  // and the failure shows only when it is listed.
  env["nonce"] = base64_encode(Blob(24, 9));
  ASSERT_EQ(ok("ingest_remote_envelope", {{"envelope", env}}), true);
  auto listed = ok("list_messages", {{"chatId", kChat}});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["plaintext"], "sealed hello");
  EXPECT_EQ(listed[1]["plaintext"], "[unable to decrypt]");
  EXPECT_EQ(listed[0]["replyTo"], nullptr);
}

TEST_F(IngestTest, EnvelopeArgumentForms) {
  // The array form is positional: message id, sender, chat, ciphertext, timestamp, nonce,
  // signature. It must have exactly 7 elements, and too few and too many give different errors.
  Json array = {"m1", "bob", kChat, base64_encode(R"({"content":"a"})"), 1, kMarker, kMarker};
  EXPECT_EQ(ok("ingest_remote_envelope", {{"envelope", array}}), true);
  Json six = array;
  six.erase(six.size() - 1);
  EXPECT_NE(error("ingest_remote_envelope", {{"envelope", six}})
                .find("expected struct MessageEnvelope with 7 elements"),
            std::string::npos);
  Json eight = array;
  eight.push_back("x");
  EXPECT_NE(error("ingest_remote_envelope", {{"envelope", eight}}).find("fewer elements in array"),
            std::string::npos);
  EXPECT_NE(
      error("ingest_remote_envelope", {{"envelope", "m1"}}).find("expected struct MessageEnvelope"),
      std::string::npos);
  // The same envelope was accepted above and would answer true again as a duplicate, so this error
  // can only come from the lock.
  set_locked(true);
  EXPECT_EQ(error("ingest_remote_envelope", {{"envelope", array}}), "App is locked");
}

}  // namespace
}  // namespace vesk
