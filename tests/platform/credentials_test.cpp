#include "platform/credentials.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/ids.h"
#include "base/json.h"
#include "support/temp_home.h"

namespace vesk {
namespace {

// The real Secret Service of the test session (scripts/test.sh starts an unlocked
// gnome-keyring on a private bus). A service name of the test's own keeps runs apart.
TEST(SecretService, ReadWriteDeleteTellMissingFromFailure) {
  if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
    GTEST_SKIP() << "no session bus; run inside dbus-run-session with a keyring daemon";
  auto store = secret_service_credentials();
  auto entry = store.entry("vesk-test-" + new_uuid(), "master_key");
  ASSERT_TRUE(entry) << entry.error().message;

  auto missing = store.read(*entry);
  ASSERT_TRUE(missing) << missing.error().message;
  EXPECT_FALSE(missing->has_value());

  ASSERT_TRUE(store.write(*entry, "first"));
  ASSERT_TRUE(store.write(*entry, "second value"));
  auto stored = store.read(*entry);
  ASSERT_TRUE(stored && stored->has_value()) << (stored ? "" : stored.error().message);
  EXPECT_EQ(**stored, "second value");

  // Another account of the same service is another entry.
  auto other = store.entry(entry->service, "wallet_private_key");
  ASSERT_TRUE(other);
  EXPECT_FALSE(store.read(*other)->has_value());

  auto removed = store.remove(*entry);
  ASSERT_TRUE(removed);
  EXPECT_TRUE(*removed);
  auto again = store.remove(*entry);
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again) << "nothing left to delete";
  EXPECT_FALSE(store.read(*entry)->has_value());
}

TEST(SecretService, EmptyAddressIsRefused) {
  auto store = secret_service_credentials();
  EXPECT_FALSE(store.entry("", "master_key"));
  EXPECT_FALSE(store.entry("svc", ""));
}

// What a user without a keyring daemon meets: a text that names the cause, from a process
// that has no session bus at all.
TEST(SecretService, NoServiceGivesAClearText) {
  testing::TempHome home;
  auto out = testing::run_invoke(
      home.path(),
      {R"({"cmd":"load_wallet_key"})",
       R"({"cmd":"store_wallet_key","args":{"privateKeyHex":")" + std::string(64, 'a') + R"("}})"},
      {{"VESK_INVOKE_CREDENTIALS", ""}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"}});
  auto lines = out.lines();
  ASSERT_EQ(lines.size(), 2u) << out.err;
  // Nothing stored anywhere: the wallet key is simply absent.
  EXPECT_EQ(lines[0], R"({"ok":true,"value":null})");
  // Sealing needs the master key, and no key may be made up while the store is unreachable.
  auto reply = Json::parse(lines[1]);
  EXPECT_FALSE(reply["ok"].get<bool>()) << lines[1];
  EXPECT_EQ(reply["error"].get<std::string>().rfind("No Secret Service could be reached", 0), 0u)
      << lines[1];
}

}  // namespace
}  // namespace vesk
