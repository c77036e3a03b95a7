// The relay's envelope and plaintext body decoders, and strict base64, on arbitrary bytes.
// Input: envelope text, then ciphertext, nonce and signature, cut by "\n--\n".

#include <cstdint>
#include <cstdlib>

#include "base/base64.h"
#include "fuzz_input.h"
#include "lib/envelope.h"

using namespace vesk;

namespace {

std::span<const unsigned char> bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto text = fuzz::as_text(data, size);
  auto p = fuzz::parts(text, 4);

  // Strict form means one spelling per byte string: what decodes must encode back the same.
  if (auto decoded = base64_decode(text)) {
    if (base64_encode(std::span<const unsigned char>(*decoded)) != text) std::abort();
  }

  if (auto envelope = decode_envelope_text(p[0])) {
    auto again = decode_envelope_text(envelope_text(*envelope));
    if (!again || envelope_text(*again) != envelope_text(*envelope)) std::abort();
  }

  if (auto body = decode_relay_plaintext_payload(bytes(p[1]), bytes(p[2]), bytes(p[3]))) {
    (void)relay_plaintext_body_text(*body);
  }
  // With both markers, so the body decoder gets past the form check: the ciphertext as
  // given, and as the base64 of the given body, so the body's JSON reader is reached.
  auto marker = bytes(kPlaintextMarker);
  (void)decode_relay_plaintext_payload(bytes(p[1]), marker, marker);
  auto wrapped = base64_encode(p[1]);
  if (auto body = decode_relay_plaintext_payload(bytes(wrapped), marker, marker)) {
    auto again = decode_relay_plaintext_payload(
        bytes(base64_encode(relay_plaintext_body_text(*body))), marker, marker);
    if (!again || again->content != body->content || again->reply_to != body->reply_to)
      std::abort();
  }
  return 0;
}
