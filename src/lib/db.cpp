#include "lib/db.h"

namespace vesk {

const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  username TEXT UNIQUE NOT NULL,
  display_name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  device_name TEXT NOT NULL,
  platform TEXT NOT NULL,
  identity_pub_key TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  last_seen INTEGER,
  revoked INTEGER DEFAULT 0
);
CREATE TABLE IF NOT EXISTS chats (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  chat_type TEXT NOT NULL,
  pinned INTEGER DEFAULT 0,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  session_key_wrapped BLOB NOT NULL
);
CREATE TABLE IF NOT EXISTS messages (
  message_id TEXT PRIMARY KEY,
  sender_id TEXT NOT NULL,
  chat_id TEXT NOT NULL REFERENCES chats(id),
  ciphertext BLOB NOT NULL,
  timestamp INTEGER NOT NULL,
  nonce BLOB NOT NULL,
  signature BLOB NOT NULL,
  status TEXT NOT NULL,
  reply_to TEXT
);
CREATE INDEX IF NOT EXISTS idx_messages_chat_time ON messages(chat_id, timestamp);
CREATE TABLE IF NOT EXISTS attachments (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES messages(message_id),
  chat_id TEXT NOT NULL REFERENCES chats(id),
  encrypted_blob BLOB NOT NULL,
  mime_type TEXT NOT NULL,
  filename TEXT NOT NULL,
  size INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS agent_registry (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  enabled INTEGER NOT NULL,
  permissions TEXT NOT NULL,
  model TEXT NOT NULL,
  mode TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS agent_runs (
  id TEXT PRIMARY KEY,
  agent_id TEXT NOT NULL,
  chat_id TEXT,
  input TEXT NOT NULL,
  output TEXT,
  status TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  ended_at INTEGER
);
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS outbound_queue (
  id TEXT PRIMARY KEY,
  message_id TEXT NOT NULL REFERENCES messages(message_id),
  chat_id TEXT NOT NULL REFERENCES chats(id),
  payload TEXT NOT NULL,
  status TEXT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  sent_at INTEGER
);
)sql";

Error db_error(sqlite3* db) {
  return Error{ErrorKind::Database, db ? sqlite3_errmsg(db) : "out of memory"};
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

static Result<void> check(sqlite3* db, int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(db_error(db));
}

Result<void> Statement::bind(int index, std::string_view text) {
  return check(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}
Result<void> Statement::bind(int index, std::int64_t value) {
  return check(db_, sqlite3_bind_int64(stmt_, index, value));
}
Result<void> Statement::bind(int index, const Blob& blob) {
  // A zero-length blob must still bind as a blob, not as NULL.
  static const unsigned char empty = 0;
  return check(db_, sqlite3_bind_blob64(stmt_, index, blob.empty() ? &empty : blob.data(),
                                        blob.size(), SQLITE_TRANSIENT));
}
Result<void> Statement::bind(int index, std::nullopt_t) {
  return check(db_, sqlite3_bind_null(stmt_, index));
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(db_error(db_));
}

Result<void> Statement::reset() {
  return check(db_, sqlite3_reset(stmt_));
}

bool Statement::is_null(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
int Statement::column_type(int col) const {
  return sqlite3_column_type(stmt_, col);
}
std::int64_t Statement::column_int(int col) const {
  return sqlite3_column_int64(stmt_, col);
}
std::optional<std::int64_t> Statement::column_opt_int(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_int(col);
}
std::string Statement::column_text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}
std::optional<std::string> Statement::column_opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_text(col);
}
Blob Statement::column_blob(int col) const {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
  int n = sqlite3_column_bytes(stmt_, col);
  return p ? Blob(p, p + n) : Blob();
}

Db::~Db() {
  if (handle_) sqlite3_close_v2(handle_);
}

Result<void> Db::exec(std::string_view sql) {
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  Error e{ErrorKind::Database, message ? message : sqlite3_errmsg(handle_)};
  sqlite3_free(message);
  return std::unexpected(e);
}

Result<Statement> Db::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(db_error(handle_));
  }
  return Statement(handle_, stmt);
}

std::int64_t Db::changes() const {
  return sqlite3_changes64(handle_);
}

Result<Transaction> Transaction::begin(Db& db) {
  TRY(db.exec("BEGIN"));
  return Transaction(db);
}

Transaction::~Transaction() {
  if (db_) (void)db_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
  Db* db = db_;
  db_ = nullptr;
  return db->exec("COMMIT");
}

Result<Db> open_db(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return std::unexpected(db_error(handle));
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, 5000);
  TRY(db.exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
  return db;
}

Result<void> migrate(const std::filesystem::path& path) {
  Db db = TRY(open_db(path));
  return db.exec(kSchema);
}

Result<std::optional<std::string>> get_setting(Db& db, std::string_view key) {
  auto stmt = TRY(db.prepare("SELECT value FROM settings WHERE key = ?1"));
  TRY(stmt.bind(1, key));
  if (!TRY(stmt.step())) return std::optional<std::string>();
  if (stmt.column_type(0) != SQLITE_TEXT)
    return fail(ErrorKind::Database, "settings value for key is not text");
  return std::optional<std::string>(stmt.column_text(0));
}

Result<void> upsert_setting(Db& db, std::string_view key, std::string_view value) {
  return db.run(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
      "excluded.value",
      key, value);
}

}  // namespace vesk
