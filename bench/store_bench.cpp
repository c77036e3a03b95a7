// The chat store's hot paths beside baselines in the same program:
//   - list_messages of a chat of 10,000 sealed messages, against the same query with the
//     rows opened by libsodium directly (the ratio of the two is the store's overhead);
//   - send_message into a store that already holds 100,000 messages (items per second, wall
//     time), against its former form of separate writes and a payload in the clear;
//   - list_chats over 1,000 chats;
//   - export_encrypted_backup of a 100 MB database, against `cp` of the same file.
//
//   build/vesk-store-bench --benchmark_counters_tabular=true

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <memory>

#include "base/base64.h"
#include "base/text.h"
#include "lib/audit.h"
#include "lib/backup.h"
#include "lib/chats.h"
#include "lib/clock.h"
#include "lib/db.h"
#include "lib/envelope.h"
#include "lib/ids.h"
#include "lib/messages.h"
#include "lib/queue.h"
#include "lib/startup.h"
#include "lib/vault.h"
#include "platform/private_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The credential store in memory: the benchmark measures the store, not the keyring.
CredentialStore memory_credentials() {
  // The three lambdas that use the map each hold a shared pointer to it, so it outlives this call,
  // and copies of the returned store see the same entries. Entries are keyed by account alone; the
  // service name plays no part in the lookup.
  auto entries = std::make_shared<std::map<std::string, std::string>>();
  CredentialStore store;
  store.entry = [](std::string_view service, std::string_view account) -> Result<CredentialEntry> {
    return CredentialEntry{std::string(service), std::string(account)};
  };
  // An unknown account is a successful read holding an empty optional, so callers can tell "no
  // entry" from a failed read.
  store.read = [entries](const CredentialEntry& e) -> Result<std::optional<std::string>> {
    auto it = entries->find(e.account);
    if (it == entries->end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  };
  store.write = [entries](const CredentialEntry& e, std::string_view text) -> Result<void> {
    (*entries)[e.account] = std::string(text);
    return {};
  };
  // The map's erase returns 0 or 1, so the result says whether an entry was there; removing a
  // missing one is not an error.
  store.remove = [entries](const CredentialEntry& e) -> Result<bool> {
    return entries->erase(e.account) > 0;
  };
  return store;
}

// A migrated, unlocked store in a temporary directory of its own, deleted with the object. A
// set-up step that reports failure aborts the program, since timings from a half-built store would
// mean nothing.
struct BenchStore {
  fs::path dir;
  std::unique_ptr<AppState> state;
  BenchStore() {
    // mkdtemp replaces the six X characters in place, so the pattern must be a writable string,
    // and it holds the real path only after the call.
    std::string pattern = (fs::temp_directory_path() / "vesk-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    dir = pattern;
    AppPaths paths{dir, dir / "vesk.db", dir / "attachments", dir / "audit.log"};
    if (!make_dirs(paths.attachments_dir, 0700)) std::abort();
    std::ofstream(paths.audit_log_path).close();
    if (!migrate(paths.db_path)) std::abort();
    state = std::make_unique<AppState>(paths, false);
    // Put in place before the constructor returns, so no benchmark can create a chat with the
    // default credential store still set.
    state->credentials = memory_credentials();
    **state->locked.lock() = false;
  }
  ~BenchStore() {
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  BenchStore(const BenchStore&) = delete;
};

std::string must_create_chat(BenchStore& s, const std::string& name) {
  auto chat = create_chat(*s.state, name, "group");
  if (!chat) std::abort();
  return chat->id;
}

// Sealed rows as send_message writes them, inserted in one transaction: sending them one by
// one would measure the set-up and grow the audit log.
void fill_chat(BenchStore& s, const std::string& chat, int n, std::int64_t first_ts) {
  // The connection, key and prepared statement are obtained once and reused for all n rows. Each
  // value() call relies on success, as there is no fallback during set-up.
  auto db = open_db(s.state->db_path).value();
  auto key = get_chat_session_key(*s.state, db, chat).value();
  Blob marker(kPlaintextMarker.begin(), kPlaintextMarker.end());
  auto tx = Transaction::begin(db).value();
  auto stmt = db.prepare(
                    "INSERT INTO messages (message_id, sender_id, chat_id, ciphertext, timestamp, "
                    "nonce, signature, status) VALUES (?1, 'me', ?2, ?3, ?4, ?5, ?6, 'pending')")
                  .value();
  for (int i = 0; i < n; ++i) {
    std::string text = "message number " + std::to_string(i) + " with a few words of body text";
    // The sealed bytes are the nonce followed by the ciphertext. They are split at kNonceBytes
    // because the table keeps the two in separate columns, and a reader needs both to open the
    // row.
    Blob sealed = encrypt_bytes(key, text_bytes(text)).value();
    Blob nonce(sealed.begin(), sealed.begin() + kNonceBytes);
    Blob ct(sealed.begin() + kNonceBytes, sealed.end());
    // Ids are the chat id plus the row number, so they differ between chats, but a second fill of
    // the same chat would repeat them. Timestamps rise by one: first_ts 1 and n 10,000 give 1 to
    // 10,000.
    if (!stmt.bind_all(chat + "-" + std::to_string(i), chat, ct, first_ts + i, nonce, marker))
      std::abort();
    // The step performs the insert; the reset makes the statement ready to take the next row's
    // values.
    if (!stmt.step() || !stmt.reset()) std::abort();
  }
  if (!tx.commit()) std::abort();
}

constexpr int kChatMessages = 10'000;

// The chat is filled before the loop, so only reading is timed. The size check makes sure that the
// reported rate, iterations times 10,000 items, stands for rows really returned.
void BM_ListMessages(benchmark::State& st) {
  BenchStore s;
  auto chat = must_create_chat(s, "big");
  fill_chat(s, chat, kChatMessages, 1);
  for (auto _ : st) {
    auto list = list_messages(*s.state, chat);
    if (!list || list->size() != kChatMessages) st.SkipWithError("list failed");
    benchmark::DoNotOptimize(list);
  }
  st.SetItemsProcessed(st.iterations() * kChatMessages);
}
BENCHMARK(BM_ListMessages)->Unit(benchmark::kMillisecond);

// The floor: the same connection, key unwrap, query and row reads, with each row opened by
// libsodium directly and no fallbacks.
void BM_ListMessagesBaseline(benchmark::State& st) {
  BenchStore s;
  auto chat = must_create_chat(s, "big");
  fill_chat(s, chat, kChatMessages, 1);
  for (auto _ : st) {
    // Opening the database and fetching the key stay inside the loop, so that their cost is part
    // of the floor too and the ratio shows only what list_messages adds.
    auto db = open_db(s.state->db_path).value();
    auto key = get_chat_session_key(*s.state, db, chat).value();
    auto stmt = db.prepare(
                      "SELECT message_id, sender_id, chat_id, ciphertext, timestamp, nonce, "
                      "signature, status, reply_to FROM messages WHERE chat_id = ?1 ORDER BY "
                      "timestamp ASC")
                    .value();
    (void)stmt.bind(1, chat);
    std::vector<DecryptedMessage> out;
    // step() yields true while there is a row to read and false at the end. Column numbers follow
    // the SELECT list from 0; number 6, the signature, is selected but not read.
    while (stmt.step().value()) {
      DecryptedMessage m;
      m.message_id = stmt.column_text(0);
      m.sender_id = stmt.column_text(1);
      m.chat_id = stmt.column_text(2);
      Blob ct = stmt.column_blob(3);
      m.timestamp = stmt.column_int(4);
      Blob nonce = stmt.column_blob(5);
      m.status = stmt.column_text(7);
      m.reply_to = stmt.column_opt_text(8);
      // The ciphertext ends with a 16-byte authentication tag that is not part of the text.
      // "message number 0 with a few words of body text" has 46 bytes, so its ciphertext has 62
      // and the buffer gets 62 - 16 = 46.
      std::string text(ct.size() - crypto_aead_xchacha20poly1305_ietf_ABYTES, '\0');
      unsigned long long n = 0;
      // The null pointer and 0 after the ciphertext mean no associated data. A row sealed with
      // some, or with another key or nonce, fails the tag check and gives a nonzero result.
      if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(text.data()),
                                                     &n, nullptr, ct.data(), ct.size(), nullptr, 0,
                                                     nonce.data(), key.data()) != 0)
        st.SkipWithError("decrypt failed");
      m.plaintext = std::move(text);
      out.push_back(std::move(m));
    }
    if (out.size() != kChatMessages) st.SkipWithError("wrong count");
    benchmark::DoNotOptimize(out);
  }
  st.SetItemsProcessed(st.iterations() * kChatMessages);
}
BENCHMARK(BM_ListMessagesBaseline)->Unit(benchmark::kMillisecond);

// Ten other chats of 10,000 rows make up the 100,000 messages. The chat being written to starts
// empty and gains one message per successful iteration, so the table grows slightly during the
// run.
void BM_SendMessageInto100k(benchmark::State& st) {
  BenchStore s;
  auto chat = must_create_chat(s, "busy");
  for (int i = 0; i < 10; ++i)
    fill_chat(s, must_create_chat(s, "c" + std::to_string(i)), 10'000, 1);
  for (auto _ : st) {
    auto sent = send_message(*s.state, chat, "me", "a short reply", std::nullopt);
    if (!sent) st.SkipWithError("send failed");
  }
  st.SetItemsProcessed(st.iterations());
  // This is the iteration count, not a reading of the log; lines written while creating the chats
  // are not in it.
  st.counters["audit_lines"] = static_cast<double>(st.iterations());
}
BENCHMARK(BM_SendMessageInto100k)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The baseline: send_message as it was written before its rows became one transaction and
// its queued payload was sealed: three writes each committed on its own, the payload in the
// clear, then the audit line. send_message over this is the cost of both changes.
void BM_SendMessageSeparateWritesInto100k(benchmark::State& st) {
  BenchStore s;
  auto chat = must_create_chat(s, "busy");
  for (int i = 0; i < 10; ++i)
    fill_chat(s, must_create_chat(s, "c" + std::to_string(i)), 10'000, 1);
  for (auto _ : st) {
    // The connection is opened anew for each message, so its cost is counted in every iteration.
    auto db = open_db(s.state->db_path).value();
    // One timestamp serves the message, its envelope, the queue row and the chat's updated_at, so
    // the four agree.
    std::int64_t t = now_ts();
    std::string message_id = new_uuid(), queue_id = new_uuid();
    Blob key = get_chat_session_key(*s.state, db, chat).value();
    Blob sealed = encrypt_bytes(key, text_bytes("a short reply")).value();
    Blob nonce(sealed.begin(), sealed.begin() + kNonceBytes);
    Blob ct(sealed.begin() + kNonceBytes, sealed.end());
    Blob marker(kPlaintextMarker.begin(), kPlaintextMarker.end());
    // From here on ok guards each step: after the first failure the remaining writes are skipped,
    // so no queue row or audit line follows a message that was not stored. Writes already
    // committed stay.
    bool ok = insert_message(db, {message_id, "me", chat, ct, t, nonce, marker, "pending", {}})
                  .has_value();
    std::string body = relay_plaintext_body_text({"a short reply", std::nullopt});
    MessageEnvelope envelope{message_id,
                             "me",
                             chat,
                             base64_encode(body),
                             t,
                             std::string(kPlaintextMarker),
                             std::string(kPlaintextMarker)};
    ok = ok && db.run(
                     "INSERT INTO outbound_queue (id, message_id, chat_id, payload, status, "
                     "attempts, created_at) VALUES (?1, ?2, ?3, ?4, 'pending', 0, ?5)",
                     queue_id, message_id, chat, envelope_text(envelope), t)
                   .has_value();
    ok = ok && db.run("UPDATE chats SET updated_at = ?1 WHERE id = ?2", t, chat).has_value();
    ok = ok && append_audit(*s.state, "send_message",
                            {{"chatId", chat}, {"messageId", message_id}, {"senderId", "me"}})
                   .has_value();
    if (!ok) st.SkipWithError("send failed");
  }
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_SendMessageSeparateWritesInto100k)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Each chat gets five messages, 5,000 in all. Chat i starts at timestamp i, so chat 999 holds 999
// to 1003 and neighbouring chats overlap in time.
void BM_ListChats1000(benchmark::State& st) {
  BenchStore s;
  for (int i = 0; i < 1000; ++i) fill_chat(s, must_create_chat(s, "c" + std::to_string(i)), 5, i);
  for (auto _ : st) {
    auto chats = list_chats(*s.state);
    if (!chats || chats->size() != 1000) st.SkipWithError("list failed");
    benchmark::DoNotOptimize(chats);
  }
}
BENCHMARK(BM_ListChats1000)->Unit(benchmark::kMillisecond);

// A 100 MB database: attachments-sized blobs in one table.
std::unique_ptr<BenchStore> big_store() {
  // The filler is 100 rows of 1,048,576 bytes, 104,857,600 bytes of content before the database's
  // own overhead. One transaction around the inserts saves a commit for each row.
  auto s = std::make_unique<BenchStore>();
  auto db = open_db(s->state->db_path).value();
  if (!db.exec("CREATE TABLE filler (b BLOB)")) std::abort();
  auto tx = Transaction::begin(db).value();
  Blob chunk(1 << 20);
  for (int i = 0; i < 100; ++i) {
    // The buffer is refilled for each row, so rows do not repeat, and random bytes leave nothing
    // for compression to gain.
    randombytes_buf(chunk.data(), chunk.size());
    if (!db.run("INSERT INTO filler VALUES (?1)", chunk)) std::abort();
  }
  if (!tx.commit()) std::abort();
  return s;
}

void BM_Export100MB(benchmark::State& st) {
  auto s = big_store();
  for (auto _ : st) {
    auto result = export_encrypted_backup(*s->state);
    if (!result) st.SkipWithError("export failed");
    // Deleting the output is kept out of the timing. It also stops the backups of the five
    // iterations from piling up on disk; remove_all accepts a folder that does not exist.
    st.PauseTiming();
    fs::remove_all(s->dir / "backups");
    st.ResumeTiming();
  }
  // The rate is based on the size of the source database, read after the loop, not on the size of
  // the backup. A file of exactly 104,857,600 bytes over five iterations would count as
  // 524,288,000.
  st.SetBytesProcessed(st.iterations() *
                       static_cast<std::int64_t>(fs::file_size(s->state->db_path)));
}
BENCHMARK(BM_Export100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Cp100MB(benchmark::State& st) {
  auto s = big_store();
  // The command goes through a shell, so the paths are quoted against spaces, and the measured
  // time includes starting the shell and cp.
  std::string command =
      "cp '" + s->state->db_path.string() + "' '" + (s->dir / "copy.db").string() + "'";
  for (auto _ : st) {
    if (std::system(command.c_str()) != 0) st.SkipWithError("cp failed");
    st.PauseTiming();
    // Removing the copy makes each iteration create a new file instead of overwriting the last
    // one.
    fs::remove(s->dir / "copy.db");
    st.ResumeTiming();
  }
  st.SetBytesProcessed(st.iterations() *
                       static_cast<std::int64_t>(fs::file_size(s->state->db_path)));
}
// The count is fixed at five, as for the export, so both sides of the comparison do the same
// number of passes.
BENCHMARK(BM_Cp100MB)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace vesk

BENCHMARK_MAIN();
