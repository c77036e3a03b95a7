#include "lib/vault.h"

namespace vesk {

Result<Blob> encrypt_bytes(const Key32&, std::span<const unsigned char>) {
  return fail("encrypt_bytes is not available yet");
}
Result<Blob> decrypt_bytes(const Key32&, std::span<const unsigned char>) {
  return fail("decrypt_bytes is not available yet");
}
Result<Key32> get_master_key(AppState&) {
  return fail("get_master_key is not available yet");
}
Result<Blob> wrap_with_master(AppState&, std::span<const unsigned char>) {
  return fail("wrap_with_master is not available yet");
}
Result<Blob> unwrap_with_master(AppState&, std::span<const unsigned char>) {
  return fail("unwrap_with_master is not available yet");
}
std::string hash_text(std::string_view) {
  return {};
}
std::string hash_pin(std::string_view, std::string_view) {
  return {};
}

}  // namespace vesk
