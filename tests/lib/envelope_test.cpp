#include "lib/envelope.h"

#include <gtest/gtest.h>

#include "base/base64.h"

namespace vesk {
namespace {

const std::string kMarker(kPlaintextMarker);

struct BodyCase {
  const char* label;
  std::string ciphertext;  // the bytes as stored (base64 text for a readable body)
  std::string nonce;
  std::string signature;
  std::optional<std::string> content;  // nullopt: no body
  std::optional<std::string> reply_to = std::nullopt;
};

void PrintTo(const BodyCase& c, std::ostream* os) {
  *os << c.label;
}

class BodyDecodeTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyDecodeTest, ReadsOnlyStrictPlaintextBodies) {
  const auto& c = GetParam();
  auto body = decode_relay_plaintext_payload(text_bytes(c.ciphertext), text_bytes(c.nonce),
                                             text_bytes(c.signature));
  ASSERT_EQ(body.has_value(), c.content.has_value());
  if (!body) return;
  EXPECT_EQ(body->content, *c.content);
  EXPECT_EQ(body->reply_to, c.reply_to);
}

std::string b64(std::string_view text) {
  return base64_encode(text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BodyDecodeTest,
    ::testing::Values(
        BodyCase{"plain", b64(R"({"content":"hi","replyTo":null})"), kMarker, kMarker, "hi"},
        BodyCase{"with_reply", b64(R"({"replyTo":"m1","content":"hi"})"), kMarker, kMarker, "hi",
                 "m1"},
        BodyCase{"no_reply_key", b64(R"({"content":"hi"})"), kMarker, kMarker, "hi"},
        BodyCase{"extra_keys", b64(R"({"content":"hi","edited":true,"reactions":{"x":1}})"),
                 kMarker, kMarker, "hi"},
        BodyCase{"array_form", b64(R"(["hi","m2"])"), kMarker, kMarker, "hi", "m2"},
        BodyCase{"spaces_and_breaks", " \n" + b64(R"({"content":"hi"})") + "\r\n\t ", kMarker,
                 kMarker, "hi"},
        BodyCase{"json_white_space", b64("  {\"content\" : \"hi\"}\n"), kMarker, kMarker, "hi"},
        BodyCase{"only_nonce_marker", b64(R"({"content":"hi"})"), kMarker, "sig", std::nullopt},
        BodyCase{"only_signature_marker", b64(R"({"content":"hi"})"), "nonce", kMarker,
                 std::nullopt},
        BodyCase{"marker_wrong_case", b64(R"({"content":"hi"})"), "VESK-mobile-plaintext-v1",
                 "VESK-mobile-plaintext-v1", std::nullopt},
        BodyCase{"secret_box_marker", b64(R"({"content":"hi"})"), kMarker, "vesk-e2e-secretbox-v1",
                 std::nullopt},
        // {"content":"hi"} is 16 bytes: its base64 ends in "==".
        BodyCase{"padding_missing", "eyJjb250ZW50IjoiaGkifQ", kMarker, kMarker, std::nullopt},
        BodyCase{"padding_halved", "eyJjb250ZW50IjoiaGkifQ=", kMarker, kMarker, std::nullopt},
        BodyCase{"padding_whole", "eyJjb250ZW50IjoiaGkifQ==", kMarker, kMarker, "hi"},
        BodyCase{"url_safe_alphabet", b64(R"({"content":"??>"})").replace(16, 1, "_"), kMarker,
                 kMarker, std::nullopt},
        BodyCase{"not_utf8", "\xff\xfe", kMarker, kMarker, std::nullopt},
        BodyCase{"body_not_utf8", b64("{\"content\":\"\xff\"}"), kMarker, kMarker, std::nullopt},
        BodyCase{"no_content", b64(R"({"replyTo":"m1"})"), kMarker, kMarker, std::nullopt},
        BodyCase{"content_number", b64(R"({"content":5})"), kMarker, kMarker, std::nullopt},
        BodyCase{"reply_number", b64(R"({"content":"hi","replyTo":3})"), kMarker, kMarker,
                 std::nullopt},
        BodyCase{"duplicate_content", b64(R"({"content":"a","content":"b"})"), kMarker, kMarker,
                 std::nullopt},
        BodyCase{"array_of_one", b64(R"(["hi"])"), kMarker, kMarker, std::nullopt},
        BodyCase{"not_json", b64("hello"), kMarker, kMarker, std::nullopt},
        BodyCase{"empty", "", kMarker, kMarker, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(BodyWrite, CompactContentThenReplyTo) {
  EXPECT_EQ(relay_plaintext_body_text({"hi", std::nullopt}), R"({"content":"hi","replyTo":null})");
  EXPECT_EQ(b64(relay_plaintext_body_text({"hi", std::nullopt})),
            "eyJjb250ZW50IjoiaGkiLCJyZXBseVRvIjpudWxsfQ==");
  // Non-ASCII goes out as its UTF-8 bytes; quotes, reverse solidus and controls are escaped.
  EXPECT_EQ(relay_plaintext_body_text({"h\xc3\xa9\"\\\n\x01", "r"}),
            "{\"content\":\"h\xc3\xa9\\\"\\\\\\n\\u0001\",\"replyTo\":\"r\"}");
}

struct EnvelopeCase {
  const char* label;
  const char* text;
  const char* error_part;  // nullptr: decodes
};

void PrintTo(const EnvelopeCase& c, std::ostream* os) {
  *os << c.label;
}

class EnvelopeDecodeTest : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(EnvelopeDecodeTest, DecodesStrictly) {
  const auto& c = GetParam();
  auto envelope = decode_envelope_text(c.text);
  if (!c.error_part) {
    ASSERT_TRUE(envelope) << envelope.error().message;
    EXPECT_EQ(envelope->message_id, "m");
    EXPECT_EQ(envelope->sender_id, "s");
    EXPECT_EQ(envelope->chat_id, "c");
    EXPECT_EQ(envelope->ciphertext, "x");
    EXPECT_EQ(envelope->timestamp, -5);
    EXPECT_EQ(envelope->nonce, "n");
    EXPECT_EQ(envelope->signature, "g");
    return;
  }
  ASSERT_FALSE(envelope);
  EXPECT_NE(envelope.error().message.find(c.error_part), std::string::npos)
      << envelope.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvelopeDecodeTest,
    ::testing::Values(
        EnvelopeCase{
            "object",
            R"({"messageId":"m","senderId":"s","chatId":"c","ciphertext":"x","timestamp":-5,"nonce":"n","signature":"g"})",
            nullptr},
        EnvelopeCase{
            "object_any_order_extra_keys",
            R"({"signature":"g","x":1,"x":2,"nonce":"n","timestamp":-5,"ciphertext":"x","chatId":"c","senderId":"s","messageId":"m"})",
            nullptr},
        EnvelopeCase{"array_of_7", R"(["m","s","c","x",-5,"n","g"])", nullptr},
        EnvelopeCase{"array_of_6", R"(["m","s","c","x",-5,"n"])",
                     "expected struct MessageEnvelope with 7 elements"},
        EnvelopeCase{"array_of_8", R"(["m","s","c","x",-5,"n","g","z"])",
                     "fewer elements in array"},
        EnvelopeCase{
            "duplicate_key",
            R"({"messageId":"m","senderId":"s","chatId":"c","ciphertext":"x","timestamp":-5,"nonce":"n","nonce":"n2","signature":"g"})",
            "duplicate field `nonce`"},
        EnvelopeCase{
            "missing_signature",
            R"({"messageId":"m","senderId":"s","chatId":"c","ciphertext":"x","timestamp":-5,"nonce":"n"})",
            "missing field `signature`"},
        EnvelopeCase{
            "null_field",
            R"({"messageId":null,"senderId":"s","chatId":"c","ciphertext":"x","timestamp":-5,"nonce":"n","signature":"g"})",
            "messageId"},
        EnvelopeCase{"float_timestamp", R"(["m","s","c","x",1.0,"n","g"])", "timestamp"},
        EnvelopeCase{"timestamp_past_i64", R"(["m","s","c","x",9223372036854775808,"n","g"])",
                     "timestamp"},
        EnvelopeCase{"number_as_text", R"(["m","s",7,"x",-5,"n","g"])", "chatId"},
        EnvelopeCase{"string", R"("m")", "expected struct MessageEnvelope"},
        EnvelopeCase{"not_json", R"({"messageId":)", "invalid JSON"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(EnvelopeWrite, CompactInWireOrderAndReadsBack) {
  MessageEnvelope e{
      "m", "s", "c", "x", 9, std::string(kPlaintextMarker), std::string(kPlaintextMarker)};
  auto text = envelope_text(e);
  EXPECT_EQ(text, R"({"messageId":"m","senderId":"s","chatId":"c","ciphertext":"x","timestamp":9,)"
                  R"("nonce":"vesk-mobile-plaintext-v1","signature":"vesk-mobile-plaintext-v1"})");
  auto back = decode_envelope_text(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(envelope_text(*back), text);
}

TEST(Base64, StrictStandardForm) {
  struct Case {
    const char* text;
    bool ok;
  };
  for (auto [text, ok] :
       {Case{"", true}, Case{"aGk=", true}, Case{"aGk", false}, Case{"aGk==", false},
        Case{"aG k=", false}, Case{"aGl=", false}, Case{"a===", false}, Case{"aGk=\n", false},
        Case{"-_8=", false}, Case{"+/8=", true},
        // Bytes from 0x80 up are no letters of the alphabet (found by fuzzing).
        Case{"QQQ\xab\x9cJDD", false}, Case{"QQQ\x80", false}, Case{"QQ\xff=", false}}) {
    auto r = base64_decode(text);
    EXPECT_EQ(r.has_value(), ok) << text;
    if (!r) {
      EXPECT_EQ(r.error().kind, ErrorKind::Base64);
      EXPECT_FALSE(r.error().message.empty());
    } else {
      EXPECT_EQ(base64_encode(*r), text);
    }
  }
}

}  // namespace
}  // namespace vesk
