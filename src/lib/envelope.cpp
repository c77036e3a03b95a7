/*
 * Converts relay envelopes and their plaintext bodies to and from JSON. Incoming text passes a
 * strict parser that refuses repeated field keys, then a decoder driven by the fields_of lists. A
 * plaintext body must first pass the marker, UTF-8 and base64 steps. Envelope decoding says why it
 * failed, while body decoding just yields nothing.
 */
#include "lib/envelope.h"

#include <algorithm>
#include <set>

#include "base/base64.h"
#include "base/strict_json.h"
#include "base/text.h"

namespace vesk {
namespace {

// Must equal the number of entries in fields_of for MessageEnvelope, because array input is
// indexed by field position after this length check.
constexpr std::size_t kEnvelopeFields = 7;

template <class T>
bool is_field_key(std::string_view key) {
  bool found = false;
  std::apply([&](const auto&... f) { ((found = found || f.key == key), ...); },
             fields_of(static_cast<const T*>(nullptr)));
  return found;
}

// Parses JSON text from outside (depth-limited) and reports the first field of T whose key
// the top-level object holds twice. Keys that T does not define are ignored, duplicates
// included.
template <class T>
Result<Json> parse_without_duplicates(std::string_view text) {
  std::optional<std::string> duplicate;
  StrictJsonOptions options;
  options.refuse_repeated = [&](std::size_t depth, std::string_view key) {
    // Depth 1 is the top-level object, so a key repeated inside a nested value does not count.
    // Returning true makes the parser stop with RepeatedKey, and duplicate is set by then, which
    // the message below depends on.
    if (depth != 1 || !is_field_key<T>(key)) return false;
    if (!duplicate) duplicate = std::string(key);
    return true;
  };
  auto value = parse_strict_json(text, options);
  if (value) return std::move(*value);
  if (value.error().kind == JsonFault::Kind::Syntax) return fail("invalid JSON");
  if (value.error().kind == JsonFault::Kind::RepeatedKey)
    return fail("duplicate field `" + *duplicate + "`");
  return fail(value.error().text);
}

}  // namespace

Decoded decode_into(const Json& j, MessageEnvelope& out) {
  if (j.is_array()) {
    if (j.size() < kEnvelopeFields)
      return fail("invalid length " + std::to_string(j.size()) +
                  ", expected struct MessageEnvelope with 7 elements");
    if (j.size() > kEnvelopeFields)
      return fail("invalid length " + std::to_string(j.size()) +
                  ", expected fewer elements in array");
  } else if (!j.is_object()) {
    return fail("invalid type: " + json_type_name(j) + ", expected struct MessageEnvelope");
  }
  // The generic record reader gives the per-field rules (all seven required, text fields
  // strings, timestamp a signed 64-bit integer).
  Decoded r;
  // Filled separately so that a failure halfway leaves the caller's envelope untouched.
  MessageEnvelope decoded;
  std::size_t index = 0;
  std::apply(
      [&](const auto&... f) {
        auto one = [&](const auto& fd) {
          // The position follows the field order, so timestamp, the fifth field, reads j[4] from
          // an array. After the first failure the remaining fields are skipped, and that first
          // error is the one returned.
          std::size_t at = index++;
          if (!r) return;
          const Json* item = nullptr;
          if (j.is_array()) {
            item = &j[at];
          } else {
            auto it = j.find(std::string(fd.key));
            if (it == j.end()) {
              r = fail("missing field `" + std::string(fd.key) + "`");
              return;
            }
            item = &*it;
          }
          // Overload resolution picks the decoder for the member's type, and its message gets the
          // field name in front.
          if (auto d = decode_into(*item, decoded.*(fd.member)); !d)
            r = fail("field `" + std::string(fd.key) + "`: " + d.error().message);
        };
        (one(f), ...);
      },
      fields_of(static_cast<const MessageEnvelope*>(nullptr)));
  if (r) out = std::move(decoded);
  return r;
}

Result<MessageEnvelope> decode_envelope_text(std::string_view text) {
  // Repeats must be caught while parsing, since the Json value passed on to decode no longer shows
  // them.
  auto value = parse_without_duplicates<MessageEnvelope>(text);
  if (!value) return std::unexpected(value.error());
  auto envelope = decode<MessageEnvelope>(*value);
  if (!envelope) return std::unexpected(envelope.error());
  return std::move(*envelope);
}

std::string envelope_text(const MessageEnvelope& envelope) {
  return encode(envelope).dump();
}

std::string relay_plaintext_body_text(const RelayPlaintextPayload& body) {
  return encode(body).dump();
}

bool is_plaintext_form(std::span<const unsigned char> nonce,
                       std::span<const unsigned char> signature) {
  auto marker = text_bytes(kPlaintextMarker);
  // Both must equal the marker in length and content; one match alone is not plaintext form.
  return std::ranges::equal(nonce, marker) && std::ranges::equal(signature, marker);
}

std::optional<RelayPlaintextPayload> decode_relay_plaintext_payload(
    std::span<const unsigned char> ciphertext, std::span<const unsigned char> nonce,
    std::span<const unsigned char> signature) {
  if (!is_plaintext_form(nonce, signature)) return std::nullopt;
  std::string_view text(reinterpret_cast<const char*>(ciphertext.data()), ciphertext.size());
  if (!is_valid_utf8(text)) return std::nullopt;
  // White space around the base64 is removed first, because the decoder accepts only the strict
  // form.
  auto bytes = base64_decode(trim(text));
  if (!bytes) return std::nullopt;
  std::string_view json(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  auto value = parse_without_duplicates<RelayPlaintextPayload>(json);
  if (!value) return std::nullopt;
  auto body = decode<RelayPlaintextPayload>(*value);
  if (!body) return std::nullopt;
  return std::move(*body);
}

}  // namespace vesk
