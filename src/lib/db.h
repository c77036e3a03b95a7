#pragma once
// A thin RAII layer over SQLite: one connection per command, prepared statements with
// numbered parameters, typed column reads, and a transaction guard.

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/blob.h"
#include "base/error.h"

namespace vesk {

// What a column of a row must hold, as the schema types it: the OrNull kinds take NULL
// too, Any takes anything (a column read some other way).
enum class ColumnKind { Any, Text, TextOrNull, Integer, IntegerOrNull, Blob };

class Statement {
 public:
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
    other.stmt_ = nullptr;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as ?1, ?2 in the SQL text.
  Result<void> bind(int index, std::string_view text);
  Result<void> bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Result<void> bind(int index, const std::string& text) {
    return bind(index, std::string_view(text));
  }
  Result<void> bind(int index, std::int64_t value);
  Result<void> bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Result<void> bind(int index, const Blob& blob);
  Result<void> bind(int index, std::nullopt_t);
  template <class T>
  Result<void> bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, std::nullopt);
    return bind(index, *value);
  }

  template <class... A>
  Result<void> bind_all(const A&... values) {
    int index = 0;
    Result<void> r;
    ((r ? (r = bind(++index, values), 0) : 0), ...);
    return r;
  }

  // true while a row is available, false once the statement is done.
  Result<bool> step();
  Result<void> reset();

  bool is_null(int col) const;
  std::int64_t column_int(int col) const;
  std::optional<std::int64_t> column_opt_int(int col) const;
  std::string column_text(int col) const;
  std::optional<std::string> column_opt_text(int col) const;
  Blob column_blob(int col) const;
  int column_type(int col) const;
  // The first column of the row, counted from 0, that does not hold its kind; none when
  // every one does. A column of the wrong type fails a read rather than giving a made-up
  // value (SQLite would convert it).
  std::optional<int> mistyped(std::initializer_list<ColumnKind> kinds) const;

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_;
};

class Db {
 public:
  explicit Db(sqlite3* handle) : handle_(handle) {}
  Db(Db&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;
  ~Db();

  Result<void> exec(std::string_view sql);
  Result<Statement> prepare(std::string_view sql);

  // Runs a statement to completion with the given parameters.
  template <class... A>
  Result<void> run(std::string_view sql, const A&... params) {
    auto stmt = TRY(prepare(sql));
    TRY(stmt.bind_all(params...));
    while (TRY(stmt.step())) {
    }
    return {};
  }

  std::int64_t changes() const;
  sqlite3* raw() const { return handle_; }

 private:
  sqlite3* handle_;
};

// Rolls back unless committed.
class Transaction {
 public:
  static Result<Transaction> begin(Db& db);
  // Takes the write lock at once. A transaction that reads before it writes must start so:
  // begun deferred, its first write would fail at once with SQLITE_BUSY (the busy handler
  // cannot wait it out) whenever another connection wrote since its read.
  static Result<Transaction> begin_immediate(Db& db);
  Transaction(Transaction&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Result<void> commit();

 private:
  explicit Transaction(Db& db) : db_(&db) {}
  Db* db_;
};

Error db_error(sqlite3* db);

Result<Db> open_db(const std::filesystem::path& path);
// Reads a database file that is not ours to change (a backup's): read-only and immutable,
// so nothing (no -wal, no -shm, no lock) is made beside it.
Result<Db> open_db_read_only(const std::filesystem::path& path);
// Copies the database page by page into the file `to` (SQLite's online backup), which
// replaces whatever `to` held. Pages, not bytes: a hole after the last page is not copied.
Result<void> copy_database(Db& from, const std::filesystem::path& to);
// Why the database does not hold exactly the store's schema (every table, column and index
// of kSchema as defined there, nothing else, and no user_version), or nothing when it does.
Result<void> check_store_schema(Db& db);
Result<void> migrate(const std::filesystem::path& path);
Result<std::optional<std::string>> get_setting(Db& db, std::string_view key);
Result<void> upsert_setting(Db& db, std::string_view key, std::string_view value);

extern const char* const kSchema;

}  // namespace vesk
