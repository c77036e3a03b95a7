/*
 * Keeps secrets in the desktop's Secret Service through libsecret, found by service and account
 * name. A caller makes an entry first, which only checks and copies the two names, then passes it
 * to read, write or remove. Those three block until the service answers, and turn a GError into an
 * Error of the Credential kind.
 */
#include "platform/credentials.h"

#include <libsecret/secret.h>

#include <memory>

namespace vesk {
namespace {

const SecretSchema* schema() {
  // SECRET_SCHEMA_NONE makes the schema name part of the match, so renaming it would hide entries
  // already stored. The attribute names must also agree with those passed in each call below.
  static const SecretSchema s = {"org.vesk.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

struct GErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// secret_password_free wipes the text before releasing it, which a plain g_free would not do.
struct SecretFree {
  void operator()(gchar* p) const { secret_password_free(p); }
};
using SecretText = std::unique_ptr<gchar, SecretFree>;

// A missing bus or a bus without the secrets service is the common case on a desktop
// without a keyring daemon, so its text says what to start.
Error store_error(const GError* e) {
  std::string detail = e && e->message ? e->message : "unknown failure";
  if (e && (e->domain == G_DBUS_ERROR || e->domain == G_IO_ERROR))
    return Error{ErrorKind::Credential,
                 "No Secret Service could be reached (start a keyring daemon such as "
                 "gnome-keyring-daemon on the session bus): " +
                     detail};
  return Error{ErrorKind::Credential, "Credential store error: " + detail};
}

Result<CredentialEntry> make_entry(std::string_view service, std::string_view account) {
  if (service.empty() || account.empty())
    return fail(ErrorKind::Credential, "Credential store error: empty service or account name");
  return CredentialEntry{std::string(service), std::string(account)};
}

Result<std::optional<std::string>> read_entry(const CredentialEntry& entry) {
  GError* raw = nullptr;
  SecretText text(secret_password_lookup_sync(schema(), nullptr, &raw, "service",
                                              entry.service.c_str(), "account",
                                              entry.account.c_str(), nullptr));
  // Takes ownership only after the call, since libsecret fills raw during it; wrapped earlier, the
  // pointer would still be null.
  ErrorPtr error(raw);
  if (error) return std::unexpected(store_error(error.get()));
  // Null without an error means that no entry matches. Callers need this kept apart from a
  // failure: get_master_key makes a new key only when the read itself succeeded.
  if (!text) return std::optional<std::string>{};
  return std::optional<std::string>{std::string(text.get())};
}

Result<void> write_entry(const CredentialEntry& entry, std::string_view value) {
  GError* raw = nullptr;
  std::string label = entry.service + " " + entry.account;
  // The view need not end in a NUL, but libsecret expects a C string.
  std::string text(value);
  // An item with the same attributes is replaced, so writing again updates the entry.
  gboolean ok = secret_password_store_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(), nullptr, &raw, "service",
      entry.service.c_str(), "account", entry.account.c_str(), nullptr);
  ErrorPtr error(raw);
  if (error) return std::unexpected(store_error(error.get()));
  if (!ok) return fail(ErrorKind::Credential, "Credential store error: the entry was not stored");
  return {};
}

Result<bool> remove_entry(const CredentialEntry& entry) {
  GError* raw = nullptr;
  gboolean removed =
      secret_password_clear_sync(schema(), nullptr, &raw, "service", entry.service.c_str(),
                                 "account", entry.account.c_str(), nullptr);
  ErrorPtr error(raw);
  if (error) return std::unexpected(store_error(error.get()));
  // False means nothing matched, which is not an error.
  return removed != FALSE;
}

}  // namespace

CredentialStore secret_service_credentials() {
  return CredentialStore{make_entry, read_entry, write_entry, remove_entry};
}

}  // namespace vesk
