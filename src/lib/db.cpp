/*
 * Implements the SQLite layer: connections, statements, transactions, schema creation and
 * checking, and the settings table. A Db owns its connection, and a Statement owns its prepared
 * statement but borrows the connection for error texts. Parameters are bound first, then step is
 * called, and columns are read while it returns true. Failures mostly take the connection's latest
 * message, so it has to be read before another call on that connection replaces it. migrate
 * applies kSchema to a file, and check_store_schema uses the same text as its reference.
 */
#include "lib/db.h"

#include <algorithm>
#include <cstdio>

namespace vesk {

// IF NOT EXISTS lets this run on an existing store: missing tables are created, but a table
// already there keeps its old columns. An edited definition therefore does not reach existing
// stores, and check_store_schema then reports them as different.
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

// The handle is null when SQLite could not allocate even the connection object, so there is
// nothing to ask for a message.
Error db_error(sqlite3* db) {
  return Error{ErrorKind::Database, db ? sqlite3_errmsg(db) : "out of memory"};
}

Statement::~Statement() {
  // A moved-from statement holds null here, so the prepared statement is finalized once, by its
  // last owner.
  if (stmt_) sqlite3_finalize(stmt_);
}

// Accepts SQLITE_OK alone, so it does not suit sqlite3_step, whose normal results are SQLITE_ROW
// and SQLITE_DONE.
static Result<void> check(sqlite3* db, int rc) {
  if (rc == SQLITE_OK) return {};
  return std::unexpected(db_error(db));
}

Result<void> Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite take its own copy during the call, so the caller's text may be
  // gone before step runs. The explicit size means the view needs no terminator.
  return check(db_, sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                        SQLITE_UTF8));
}
Result<void> Statement::bind(int index, std::int64_t value) {
  return check(db_, sqlite3_bind_int64(stmt_, index, value));
}
Result<void> Statement::bind(int index, const Blob& blob) {
  // A zero-length blob must still bind as a blob, not as NULL.
  static const unsigned char empty = 0;
  // The static byte only supplies a non-null address; the size passed is still 0, so it is not
  // read.
  return check(db_, sqlite3_bind_blob64(stmt_, index, blob.empty() ? &empty : blob.data(),
                                        blob.size(), SQLITE_TRANSIENT));
}
Result<void> Statement::bind(int index, std::nullopt_t) {
  return check(db_, sqlite3_bind_null(stmt_, index));
}

// Columns are valid only after a true result and until the next step or reset. A busy database
// arrives as an error, not as false.
Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(db_error(db_));
}

// sqlite3_reset repeats the error of a failed last step, so a failure here may be an old one.
// Bound parameters keep their values.
Result<void> Statement::reset() {
  return check(db_, sqlite3_reset(stmt_));
}

bool Statement::is_null(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}
int Statement::column_type(int col) const {
  return sqlite3_column_type(stmt_, col);
}
// Kinds match columns by position from 0. For {Text, IntegerOrNull} on a row ('a', 'x'), column 0
// passes and column 1 is text, so the result is 1. Columns beyond the list are not checked. Call
// this before reading values, because a converting read leaves SQLite's reported type undefined.
std::optional<int> Statement::mistyped(std::initializer_list<ColumnKind> kinds) const {
  int col = 0;
  for (auto kind : kinds) {
    int type = column_type(col);
    bool holds = false;
    switch (kind) {
      case ColumnKind::Any:
        holds = true;
        break;
      case ColumnKind::Text:
        holds = type == SQLITE_TEXT;
        break;
      case ColumnKind::TextOrNull:
        holds = type == SQLITE_TEXT || type == SQLITE_NULL;
        break;
      case ColumnKind::Integer:
        holds = type == SQLITE_INTEGER;
        break;
      case ColumnKind::IntegerOrNull:
        holds = type == SQLITE_INTEGER || type == SQLITE_NULL;
        break;
      case ColumnKind::Blob:
        holds = type == SQLITE_BLOB;
        break;
    }
    if (!holds) return col;
    ++col;
  }
  return std::nullopt;
}
// NULL reads as 0 here; column_opt_int keeps the two apart.
std::int64_t Statement::column_int(int col) const {
  return sqlite3_column_int64(stmt_, col);
}
std::optional<std::int64_t> Statement::column_opt_int(int col) const {
  if (is_null(col)) return std::nullopt;
  return column_int(col);
}
std::string Statement::column_text(int col) const {
  const unsigned char* p = sqlite3_column_text(stmt_, col);
  // The size is asked for after the text, since fetching the text may convert the value and change
  // its length. Using the size rather than a terminator keeps embedded zero bytes.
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
  // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give an
  // empty Blob; is_null tells them apart.
  return p ? Blob(p, p + n) : Blob();
}

Db::~Db() {
  // The v2 close waits for outstanding statements: if a Statement outlives its Db, the connection
  // is released when that statement is finalized.
  if (handle_) sqlite3_close_v2(handle_);
}

Result<void> Db::exec(std::string_view sql) {
  // sqlite3_exec needs a terminated string, which a view does not promise, hence the copy. The
  // text may hold several statements; they run in order and stop at the first failure, with
  // earlier ones kept unless a transaction is open.
  std::string text(sql);
  char* message = nullptr;
  int rc = sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  // The message belongs to SQLite's allocator, so the Error is built before it is freed. Freeing
  // null is a no-op.
  Error e{ErrorKind::Database, message ? message : sqlite3_errmsg(handle_)};
  sqlite3_free(message);
  return std::unexpected(e);
}

Result<Statement> Db::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // The length is passed, so the view needs no terminator. The null tail argument means that only
  // the first statement in the text is compiled and the rest is ignored.
  int rc = sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(db_error(handle_));
  }
  return Statement(handle_, stmt);
}

// Counts the rows of the latest completed INSERT, UPDATE or DELETE on this connection, so read it
// before running another one.
std::int64_t Db::changes() const {
  return sqlite3_changes64(handle_);
}

// A plain BEGIN takes no lock until the first read or write. The guard keeps a pointer to the Db,
// which must neither be moved nor destroyed while the guard lives.
Result<Transaction> Transaction::begin(Db& db) {
  TRY(db.exec("BEGIN"));
  return Transaction(db);
}

Result<Transaction> Transaction::begin_immediate(Db& db) {
  TRY(db.exec("BEGIN IMMEDIATE"));
  return Transaction(db);
}

Transaction::~Transaction() {
  // A destructor cannot report failure, so the result is dropped. A null db_ means the guard was
  // committed or moved from.
  if (db_) (void)db_->exec("ROLLBACK");
}

Result<void> Transaction::commit() {
  Db* db = db_;
  // Clearing the pointer keeps the destructor from issuing a ROLLBACK. It also means commit may be
  // called only once per guard.
  db_ = nullptr;
  return db->exec("COMMIT");
}

Result<Db> open_db(const std::filesystem::path& path) {
  sqlite3* handle = nullptr;
  // NOMUTEX drops the connection's own lock, so two threads must not use one Db at the same time.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  // Wrapped before the result is checked, because a failed open usually still returns a handle
  // that has to be closed.
  Db db(handle);
  if (rc != SQLITE_OK) return std::unexpected(db_error(handle));
  sqlite3_extended_result_codes(handle, 1);
  sqlite3_busy_timeout(handle, 5000);
  // WAL mode is stored in the file, but foreign key enforcement belongs to the connection and must
  // be switched on at each open for the REFERENCES clauses to count.
  TRY(db.exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;"));
  return db;
}

Result<Db> open_db_read_only(const std::filesystem::path& path) {
  std::string text = std::filesystem::absolute(path).lexically_normal().string();
  std::string uri = "file:";
  for (unsigned char c : text) {
    // Percent-encodes what would end or distort the path in a URI, along with control characters,
    // spaces and non-ASCII bytes: "/a b#1" becomes "/a%20b%231". The unsigned loop variable keeps
    // bytes from 0x80 up at two hex digits, which with the percent sign and terminator fill the
    // four-byte buffer.
    if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    } else {
      uri += static_cast<char>(c);
    }
  }
  // With immutable set, SQLite takes no locks and looks for no changes, so the file must stay
  // unchanged while it is open.
  uri += "?mode=ro&immutable=1";
  sqlite3* handle = nullptr;
  int rc = sqlite3_open_v2(uri.c_str(), &handle,
                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
  Db db(handle);
  if (rc != SQLITE_OK) return std::unexpected(db_error(handle));
  sqlite3_extended_result_codes(handle, 1);
  return db;
}

Result<void> copy_database(Db& from, const std::filesystem::path& path) {
  // A plain connection: in WAL mode the copy could not take the source's page size.
  sqlite3* handle = nullptr;
  int opened =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  Db to(handle);
  if (opened != SQLITE_OK) return std::unexpected(db_error(handle));
  // The destination comes first. Backup errors are recorded on the destination connection, which
  // is why its message is the one read below.
  sqlite3_backup* copy = sqlite3_backup_init(to.raw(), "main", from.raw(), "main");
  if (!copy) return std::unexpected(db_error(to.raw()));
  // -1 copies all remaining pages in one call, so full success is SQLITE_DONE rather than
  // SQLITE_OK.
  int rc = sqlite3_backup_step(copy, -1);
  // Finish runs whatever the step returned, since it releases the backup object. The step's
  // failure is then reported from its own code.
  int finished = sqlite3_backup_finish(copy);
  if (rc != SQLITE_DONE) return fail(ErrorKind::Database, sqlite3_errstr(rc));
  if (finished != SQLITE_OK) return std::unexpected(db_error(to.raw()));
  return {};
}

namespace {

struct SchemaObject {
  std::string type, name, table, sql;
};

// White space runs read as one space, so a schema text only re-indented still matches.
std::string squeezed(std::string_view sql) {
  std::string out;
  bool space = false;
  for (char c : sql) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
      space = true;
      continue;
    }
    // A pending space is written only before a further character, so leading and trailing runs
    // vanish: "\n a  b " becomes "a b".
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

// Rows without SQL are the indexes SQLite creates itself for PRIMARY KEY and UNIQUE. The
// underscore is escaped because LIKE would otherwise take it for any character.
Result<std::vector<SchemaObject>> schema_objects(Db& db) {
  auto stmt =
      TRY(db.prepare("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
  std::vector<SchemaObject> out;
  while (TRY(stmt.step()))
    out.push_back({stmt.column_text(0), stmt.column_text(1), stmt.column_text(2),
                   squeezed(stmt.column_text(3))});
  return out;
}

}  // namespace

Result<void> check_store_schema(Db& db) {
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(":memory:", &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // kSchema is run in an empty in-memory database so that both sides are read back from SQLite's
  // catalogue, which stores CREATE statements in its own slightly normalized form.
  Db reference(handle);
  if (rc != SQLITE_OK) return std::unexpected(db_error(handle));
  TRY(reference.exec(kSchema));
  auto ours = TRY(schema_objects(reference));
  auto found = TRY(schema_objects(db));
  auto find = [](const std::vector<SchemaObject>& in, const std::string& name) {
    return std::find_if(in.begin(), in.end(), [&](const auto& o) { return o.name == name; });
  };
  for (const auto& want : ours) {
    auto it = find(found, want.name);
    if (it == found.end())
      return fail(ErrorKind::Database, "no " + want.type + " `" + want.name + "`");
    if (it->type != want.type || it->sql != want.sql)
      return fail(ErrorKind::Database, want.type + " `" + want.name + "` differs from the store's");
  }
  // Anything else is refused too: a trigger or view can change what every later write does,
  // an index of its own on one of our tables (a unique one) can refuse them, and a table we
  // do not know is a store of another build whose next migration we cannot foresee.
  for (const auto& extra : found) {
    // Objects with a known name have already been compared in full by the loop above, so only
    // unknown names go further.
    if (find(ours, extra.name) != ours.end()) continue;
    return fail(ErrorKind::Database,
                extra.type + " `" + extra.name + "` is not part of the store's schema");
  }
  // The store never sets a user_version: one that is set marks a store of another build.
  auto version = TRY(db.prepare("PRAGMA user_version"));
  if (TRY(version.step()) && version.column_int(0) != 0)
    return fail(ErrorKind::Database, "its user_version " + std::to_string(version.column_int(0)) +
                                         " is not the store's (0)");
  return {};
}

// The schema runs first so that outbound_queue exists when the update reaches it, even in a file
// just created. The connection is local and closes on return.
Result<void> migrate(const std::filesystem::path& path) {
  Db db = TRY(open_db(path));
  TRY(db.exec(kSchema));
  // Stores from before sent payloads were emptied still hold every sent message's text in
  // the clear; a sent item's payload is never read again.
  return db.exec("UPDATE outbound_queue SET payload = '' WHERE status = 'sent' AND payload <> ''");
}

Result<std::optional<std::string>> get_setting(Db& db, std::string_view key) {
  auto stmt = TRY(db.prepare("SELECT value FROM settings WHERE key = ?1"));
  TRY(stmt.bind(1, key));
  if (!TRY(stmt.step())) return std::optional<std::string>();
  // A TEXT column can still hold a blob in SQLite, so the stored type is checked. An absent key is
  // not an error and gives an empty optional.
  if (stmt.mistyped({ColumnKind::Text}))
    return fail(ErrorKind::Database, "settings value for key is not text");
  return std::optional<std::string>(stmt.column_text(0));
}

// The conflict clause relies on key being the primary key of settings: a second write replaces the
// value instead of failing.
Result<void> upsert_setting(Db& db, std::string_view key, std::string_view value) {
  return db.run(
      "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = "
      "excluded.value",
      key, value);
}

}  // namespace vesk
