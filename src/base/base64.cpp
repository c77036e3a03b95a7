#include "base/base64.h"

#include <sodium.h>

namespace vesk {
namespace {

bool in_alphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/';
}

// libsodium only says yes or no; this says why, for the error text.
std::string refusal_reason(std::string_view text) {
  std::size_t body = text.size();
  while (body > 0 && text[body - 1] == '=') --body;
  for (std::size_t i = 0; i < body; ++i) {
    if (!in_alphabet(text[i]))
      return "Invalid byte " + std::to_string(static_cast<unsigned char>(text[i])) + ", offset " +
             std::to_string(i) + ".";
  }
  if (text.size() % 4 != 0 || text.size() - body > 2) return "Invalid padding";
  return "Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[body - 1])) +
         ", offset " + std::to_string(body - 1) + ".";
}

}  // namespace

std::string base64_encode(std::span<const unsigned char> bytes) {
  std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);  // the terminating NUL
  return out;
}

Result<Blob> base64_decode(std::string_view text) {
  // libsodium's decoder takes every byte from 0x80 up for a letter of the alphabet, so the
  // alphabet is checked here first.
  std::size_t body = text.size();
  while (body > 0 && text[body - 1] == '=') --body;
  for (std::size_t i = 0; i < body; ++i)
    if (!in_alphabet(text[i])) return fail(ErrorKind::Base64, refusal_reason(text));
  Blob out(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  const char* end = nullptr;
  int rc = sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written,
                             &end, sodium_base64_VARIANT_ORIGINAL);
  if (rc != 0 || end != text.data() + text.size())
    return fail(ErrorKind::Base64, refusal_reason(text));
  out.resize(written);
  return out;
}

}  // namespace vesk
