#pragma once
// A credential store in memory with failure injection, of the same shape as the Secret
// Service one. Header-only so that the command-line driver can use it too.

#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <utility>

#include "lib/app_state.h"
#include "platform/credentials.h"
#include "platform/private_files.h"

namespace vesk::testing {

struct FakeCredentials {
  std::map<std::string, std::string> entries;  // by account (one service in play)
  // Account -> the error text that the next and every later operation of that kind gives.
  std::map<std::string, std::string> fail_entry, fail_read, fail_write, fail_remove;
  int reads = 0;
  int writes = 0;
};

inline CredentialStore fake_store(std::shared_ptr<FakeCredentials> fake) {
  auto failing = [](const std::map<std::string, std::string>& table,
                    const std::string& account) -> const std::string* {
    auto it = table.find(account);
    return it == table.end() ? nullptr : &it->second;
  };
  CredentialStore store;
  store.entry = [fake, failing](std::string_view service,
                                std::string_view account) -> Result<CredentialEntry> {
    if (auto e = failing(fake->fail_entry, std::string(account)))
      return fail(ErrorKind::Credential, *e);
    return CredentialEntry{std::string(service), std::string(account)};
  };
  store.read = [fake, failing](const CredentialEntry& entry) -> Result<std::optional<std::string>> {
    ++fake->reads;
    if (auto e = failing(fake->fail_read, entry.account)) return fail(ErrorKind::Credential, *e);
    auto it = fake->entries.find(entry.account);
    if (it == fake->entries.end()) return std::optional<std::string>{};
    return std::optional<std::string>{it->second};
  };
  store.write = [fake, failing](const CredentialEntry& entry,
                                std::string_view text) -> Result<void> {
    ++fake->writes;
    if (auto e = failing(fake->fail_write, entry.account)) return fail(ErrorKind::Credential, *e);
    fake->entries[entry.account] = std::string(text);
    return {};
  };
  store.remove = [fake, failing](const CredentialEntry& entry) -> Result<bool> {
    if (auto e = failing(fake->fail_remove, entry.account)) return fail(ErrorKind::Credential, *e);
    return fake->entries.erase(entry.account) > 0;
  };
  return store;
}

// The fake kept in a JSON file, so that it outlives one process of the command-line driver:
// {"entries": {account: text}, "fail_read": {account: error text}, ...}. Each operation
// loads the file and a change saves it.
inline CredentialStore file_store(std::string path) {
  auto load = [path]() {
    auto fake = std::make_shared<FakeCredentials>();
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    auto j = nlohmann::json::parse(text.str(), nullptr, false);
    if (!j.is_object()) return fake;
    auto table = [&](const char* key, std::map<std::string, std::string>& out) {
      if (j.contains(key) && j[key].is_object())
        for (auto& [k, v] : j[key].items())
          if (v.is_string()) out[k] = v.get<std::string>();
    };
    table("entries", fake->entries);
    table("fail_entry", fake->fail_entry);
    table("fail_read", fake->fail_read);
    table("fail_write", fake->fail_write);
    table("fail_remove", fake->fail_remove);
    return fake;
  };
  auto save = [path](const FakeCredentials& fake) -> Result<void> {
    nlohmann::json j = {{"entries", fake.entries},
                        {"fail_entry", fake.fail_entry},
                        {"fail_read", fake.fail_read},
                        {"fail_write", fake.fail_write},
                        {"fail_remove", fake.fail_remove}};
    // Whole or not at all: a driver killed while it writes must not leave an empty store
    // (its master key gone, the next start would seal with a new one).
    auto text = j.dump();
    return write_private_file(
        path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
  };
  CredentialStore store;
  store.entry = [load](std::string_view service, std::string_view account) {
    return fake_store(load()).entry(service, account);
  };
  store.read = [load](const CredentialEntry& entry) { return fake_store(load()).read(entry); };
  store.write = [load, save](const CredentialEntry& entry, std::string_view text) -> Result<void> {
    auto fake = load();
    auto r = fake_store(fake).write(entry, text);
    if (r) TRY(save(*fake));
    return r;
  };
  store.remove = [load, save](const CredentialEntry& entry) -> Result<bool> {
    auto fake = load();
    auto r = fake_store(fake).remove(entry);
    if (r && *r) TRY(save(*fake));
    return r;
  };
  return store;
}

// Puts a fresh fake into the state and hands back its contents for the test to look at.
inline std::shared_ptr<FakeCredentials> use_fake_credentials(AppState& state) {
  auto fake = std::make_shared<FakeCredentials>();
  state.credentials = fake_store(fake);
  return fake;
}

}  // namespace vesk::testing
