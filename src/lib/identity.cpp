#include "lib/identity.h"

#include <glib.h>
#include <sodium.h>

#include <memory>

#include "base/base64.h"
#include "base/text.h"
#include "lib/agents/registry.h"
#include "lib/audit.h"
#include "lib/chats.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/ids.h"
#include "lib/vault.h"

namespace vesk {
namespace {

// Full Unicode lower-case mapping (a character may become several).
std::string lowercase(std::string_view text) {
  std::unique_ptr<gchar, decltype(&g_free)> low(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), &g_free);
  return low ? std::string(low.get()) : std::string(text);
}

struct User {
  std::string id;
  std::string username;
};

Result<User> find_or_create_user(Db& db, std::string_view username) {
  auto stmt = TRY(db.prepare("SELECT id, username FROM users LIMIT 1"));
  if (TRY(stmt.step())) return User{stmt.column_text(0), stmt.column_text(1)};
  std::string display(trim(username));
  User user{new_uuid(), display};
  TRY(
      db.run("INSERT INTO users (id, username, display_name, created_at) VALUES (?1, ?2, ?3, "
             "?4)",
             user.id, lowercase(display), display, now_ts()));
  return user;
}

// The device row and its identity, made once: the key pair is sealed under the master key
// and the clear secret is wiped before this returns.
Result<std::string> find_or_create_device(AppState& state, Db& db, const std::string& user_id,
                                          std::string_view device_name) {
  if (auto existing = TRY(get_setting(db, "device_id"))) return *existing;
  if (sodium_init() < 0) return fail("Encryption failed");
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  unsigned char key_pair[crypto_sign_SECRETKEYBYTES];  // secret key, then public key
  crypto_sign_keypair(public_key, key_pair);
  auto sealed = wrap_with_master(state, std::span(key_pair, sizeof key_pair));
  sodium_memzero(key_pair, sizeof key_pair);
  if (!sealed) return std::unexpected(sealed.error());
  auto sealed_text = base64_encode(*sealed);
  auto public_text = base64_encode(public_key);
  auto device_id = new_uuid();
  auto created = now_ts();
  auto seen = now_ts();
  // The row and its three settings land together: a device row without `device_id` would
  // make the next call create a second device and a second identity.
  auto tx = TRY(Transaction::begin_immediate(db));
  TRY(
      db.run("INSERT INTO devices (id, user_id, device_name, platform, identity_pub_key, "
             "created_at, last_seen, revoked) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 0)",
             device_id, user_id, device_name, "desktop", public_text, created, seen));
  TRY(upsert_setting(db, "device_id", device_id));
  TRY(upsert_setting(db, "identity_secret_wrapped", sealed_text));
  TRY(upsert_setting(db, "identity_public", public_text));
  TRY(tx.commit());
  return device_id;
}

// A chat table that cannot be counted is treated as empty.
Result<void> ensure_default_chat(AppState& state, Db& db) {
  if (auto stmt = db.prepare("SELECT COUNT(*) FROM chats")) {
    if (auto row = stmt->step(); row && *row && stmt->column_int(0) > 0) return {};
  }
  auto session_key = random_bytes(32);
  auto sealed = wrap_with_master(state, session_key);
  sodium_memzero(session_key.data(), session_key.size());
  if (!sealed) return std::unexpected(sealed.error());
  auto created = now_ts();
  auto updated = now_ts();
  return insert_chat(db, new_uuid(), "General", "group", created, updated, *sealed);
}

}  // namespace

Result<BootstrapResult> bootstrap_app(AppState& state, std::string_view username,
                                      std::string_view pin, std::string_view device_name) {
  TRY(migrate(state.db_path));
  auto db = TRY(open_db(state.db_path));
  auto user = TRY(find_or_create_user(db, username));

  // Salt and digest in one commit: a crash between two would pair the new salt with the
  // old digest, which no PIN matches.
  {
    auto salt = new_uuid();
    auto tx = TRY(Transaction::begin_immediate(db));
    TRY(upsert_setting(db, "pin_salt", salt));
    TRY(upsert_setting(db, "pin_hash", hash_pin(salt, pin)));
    TRY(tx.commit());
  }

  auto device_id = TRY(find_or_create_device(state, db, user.id, device_name));
  TRY(ensure_default_agents(db));
  TRY(ensure_default_chat(state, db));
  {
    auto flag = state.locked.lock();
    if (!flag) return fail("Lock state unavailable");
    **flag = false;
  }
  TRY(append_audit(state, "bootstrap_app",
                   nlohmann::json{{"username", user.username}, {"deviceId", device_id}}));
  return BootstrapResult{user.id, user.username, device_id};
}

Result<AppStatus> app_status(AppState& state) {
  TRY(migrate(state.db_path));
  auto db = TRY(open_db(state.db_path));
  (void)get_master_key(state);

  AppStatus status;
  if (auto stmt = db.prepare("SELECT COUNT(*) FROM users")) {
    if (auto row = stmt->step(); row && *row) status.initialized = stmt->column_int(0) > 0;
  }
  auto user = TRY(db.prepare("SELECT username, id FROM users LIMIT 1"));
  if (TRY(user.step())) {
    status.username = user.column_text(0);
    status.user_id = user.column_text(1);
  }
  status.device_id = TRY(get_setting(db, "device_id"));
  {
    auto flag = state.locked.lock();
    if (!flag) return fail("Lock state unavailable");
    status.locked = **flag;
  }
  {
    auto flag = state.online_mode.lock();
    if (!flag) return fail("Online state unavailable");
    status.online_mode = **flag;
  }
  return status;
}

}  // namespace vesk
