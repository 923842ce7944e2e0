// One SQLite connection to the local database file, and its prepared
// statements.
//
// Database::open() never creates a file over an existing one, never truncates
// and never writes before the schema version was read and found supported:
// a newer, corrupt, unreadable, read-only or locked file fails with a message
// that names the cause and is left byte-for-byte as it was. Opening brings an
// older schema forward (schema.h) in one transaction, then switches the file
// to WAL with synchronous=FULL.
//
// Thread safety: a Database and its Statements belong to one thread at a time
// (the writer thread, db_writer.h). All SQL takes values through bound
// parameters only.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/core/json.h"
#include "app/core/status.h"

namespace velmora::store {

class Database;

// A prepared statement. Movable, finalised on destruction.
class Statement {
 public:
  Statement() = default;
  Statement(Statement&& o) noexcept : db_(o.db_), stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters count from 1.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  Statement& bindDouble(int index, double value);
  Statement& bindNull(int index);
  // A JSON scalar as its SQL value: string → TEXT, integer → INTEGER, other
  // number → REAL, boolean → 0/1, null, object and array → NULL (an index
  // column holds only scalars).
  Statement& bindScalar(int index, const Json& value);

  // Advances one row. true: a row is ready; false: done.
  Result<bool> step();
  // Runs to completion, for statements that return no rows.
  Status run();
  // Makes the statement ready to run again; bindings are cleared.
  void reset();

  bool isNull(int column) const;
  int64_t columnInt(int column) const;
  std::string_view columnText(int column) const;

 private:
  friend class Database;
  Statement(Database* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Database* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

struct DatabaseOptions {
  // How long a statement waits for another process's lock before failing.
  int busyTimeoutMs = 5000;
  // Time source for the upgrade's "current instant" and the device's zone;
  // empty means the system clock.
  std::function<int64_t()> nowMs;
  // Console warnings (rows an upgrade had to leave alone); empty: stderr.
  std::function<void(const std::string&)> warn;
};

class Database {
 public:
  // Opens (creating when missing) and upgrades the database file at `path`.
  static Result<std::unique_ptr<Database>> open(const std::string& path, const DatabaseOptions& options);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& path() const { return path_; }
  sqlite3* handle() { return db_; }

  Result<Statement> prepare(std::string_view sql);
  // A statement prepared once per connection and kept; it comes back reset.
  // The pointer stays valid until the Database is destroyed.
  Result<Statement*> cached(const std::string& sql);
  // Runs SQL without parameters (schema statements, transaction control).
  Status exec(const char* sql);
  int64_t nowMs() const;
  // Whether a transaction is open (not in autocommit mode).
  bool inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }
  void warn(const std::string& message) const;

  // The current error as a message naming the cause, prefixed by `what`
  // (when not empty).
  Status error(std::string_view what) const;
  Status error(std::string_view what, int code) const;

 private:
  Database(sqlite3* db, std::string path, DatabaseOptions options)
      : db_(db), path_(std::move(path)), options_(std::move(options)) {}
  Status openAndUpgrade();

  sqlite3* db_;
  std::string path_;
  DatabaseOptions options_;
  std::unordered_map<std::string, Statement> cache_;
};

// Runs `body` inside BEGIN IMMEDIATE … COMMIT; rolls back when body or the
// commit fails. Returns the first failure. Inside an open transaction (the
// writer's group commit) it is a SAVEPOINT instead, rolled back to on
// failure, so the body is still all or nothing.
Status inTransaction(Database& db, const std::function<Status()>& body);

// A SQLite result code in words that name the cause ("locked by another
// process", "corrupt", …), without the file name.
std::string describeSqliteError(int code, int systemErrno);

}  // namespace velmora::store
