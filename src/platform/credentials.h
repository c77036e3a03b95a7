#pragma once
// The platform's store of secrets, addressed by service and account. The commands reach it
// through AppState's `credentials`, a plain record of functions: the Secret Service (through
// libsecret) in the app, a fake of the same shape in unit tests.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vesk {

// A handle of one entry; making it checks the address but touches nothing.
struct CredentialEntry {
  std::string service;
  std::string account;
};

struct CredentialStore {
  std::function<Result<CredentialEntry>(std::string_view service, std::string_view account)> entry;
  // nullopt when the store holds no such entry. Every other failure (no Secret Service on
  // the bus, a locked collection, access refused) is an error, so that callers never take
  // an unreachable entry for a missing one.
  std::function<Result<std::optional<std::string>>(const CredentialEntry&)> read;
  std::function<Result<void>(const CredentialEntry&, std::string_view text)> write;
  // false when there was nothing to delete.
  std::function<Result<bool>(const CredentialEntry&)> remove;
};

// The freedesktop Secret Service on the session bus (gnome-keyring, KeePassXC and the like).
CredentialStore secret_service_credentials();

}  // namespace vesk
