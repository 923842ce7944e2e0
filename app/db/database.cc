/*
 * Wraps a SQLite connection and its prepared statements, turning result codes into Status and
 * Result messages. open refuses a path that exists but is not a regular file, then openAndUpgrade
 * checks the schema version under a write lock and upgrades it before the connection is handed
 * out. Statements come from prepare, owned by the caller, or from cached, owned by the Database
 * and shared by SQL text. inTransaction groups writes, using a savepoint when a transaction is
 * already open.
 */
#include "app/db/database.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/db/schema.h"

namespace velmora::store {

// ---- Statement ----

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    if (stmt_) sqlite3_finalize(stmt_);
    db_ = o.db_;
    stmt_ = o.stmt_;
    o.stmt_ = nullptr;
  }
  return *this;
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go away before step.
  sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bindDouble(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::bindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

Statement& Statement::bindScalar(int index, const Json& value) {
  switch (value.type()) {
    case Json::value_t::string:
      return bind(index, std::string_view(value.get_ref<const std::string&>()));
    case Json::value_t::number_integer:
      return bind(index, value.get<int64_t>());
    case Json::value_t::number_unsigned: {
      // The parser reads every non-negative integer as unsigned.
      uint64_t u = value.get<uint64_t>();
      if (u <= static_cast<uint64_t>(INT64_MAX)) return bind(index, static_cast<int64_t>(u));
      // SQLite integers are signed 64-bit, so 9223372036854775808 and above are bound as a double,
      // which can lose low digits.
      return bindDouble(index, static_cast<double>(u));
    }
    case Json::value_t::number_float:
      return bindDouble(index, value.get<double>());
    case Json::value_t::boolean:
      return bind(index, static_cast<int64_t>(value.get<bool>() ? 1 : 0));
    default:
      return bindNull(index);
  }
}

Result<bool> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return db_->error("statement failed", rc);
}

Status Statement::run() {
  for (;;) {
    auto r = step();
    if (!r.ok()) return r.status();
    if (!r.value()) break;
  }
  reset();
  return Status::Ok();
}

void Statement::reset() {
  // sqlite3_reset keeps the bindings, so they are cleared separately; otherwise a parameter left
  // unbound next time would reuse its old value.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

int64_t Statement::columnInt(int column) const { return sqlite3_column_int64(stmt_, column); }

std::string_view Statement::columnText(int column) const {
  // The text is fetched before its length because this call may convert the column. The view
  // points into SQLite's memory and holds only until the next step, reset or conversion of the
  // column.
  auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  // SQL NULL gives an empty view, just as an empty string does; isNull tells them apart.
  if (!p) return {};
  return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

// ---- Errors ----

std::string describeSqliteError(int code, int systemErrno) {
  // The low byte is the primary code: SQLITE_IOERR_READ is 266, or 256 + 10, and 266 & 0xff gives
  // 10, SQLITE_IOERR.
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "it is locked by another process";
    case SQLITE_NOTADB:
      return "the file is not a database (it is corrupt or of another kind)";
    case SQLITE_CORRUPT:
      return "the database file is corrupt";
    case SQLITE_READONLY:
      return "the database file is read-only";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "permission denied";
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_CANTOPEN:
      if (systemErrno == EACCES || systemErrno == EPERM) return "the file cannot be read (permission denied)";
      if (systemErrno == EISDIR) return "the path is a directory, not a file";
      if (systemErrno == ENOENT) return "its folder does not exist";
      return "the file cannot be opened";
    case SQLITE_IOERR:
      if (systemErrno == EACCES || systemErrno == EPERM) return "the file cannot be read (permission denied)";
      return systemErrno ? std::string("an I/O error occurred: ") + std::strerror(systemErrno)
                         : std::string("an I/O error occurred");
    default:
      return sqlite3_errstr(code);
  }
}

Status Database::error(std::string_view what) const { return error(what, sqlite3_extended_errcode(db_)); }

Status Database::error(std::string_view what, int code) const {
  std::string message(what);
  // An empty what puts the cause first, for callers whose message gets a prefix later.
  if (!message.empty()) message += ": ";
  message += describeSqliteError(code, sqlite3_system_errno(db_));
  message += " (";
  message += sqlite3_errmsg(db_);
  message += ")";
  return Status::Error(std::move(message));
}

// ---- Database ----

Result<std::unique_ptr<Database>> Database::open(const std::string& path, const DatabaseOptions& options) {
  const std::string prefix = "Cannot open the local database " + path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return Result<std::unique_ptr<Database>>::Error(prefix + ": the path is not a regular file");
  }
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXRESCODE,
                           nullptr);
  if (rc != SQLITE_OK) {
    // SQLite can hand back a connection even on failure; its errno and message must be read before
    // it is closed.
    int sysErr = raw ? sqlite3_system_errno(raw) : 0;
    std::string message = prefix + ": " + describeSqliteError(rc, sysErr);
    if (raw) {
      message += std::string(" (") + sqlite3_errmsg(raw) + ")";
      sqlite3_close(raw);
    }
    return Result<std::unique_ptr<Database>>::Error(std::move(message));
  }
  // From here db owns the connection, so a failed upgrade closes it through the destructor.
  std::unique_ptr<Database> db(new Database(raw, path, options));
  Status s = db->openAndUpgrade();
  if (!s.ok()) return Result<std::unique_ptr<Database>>::Error(prefix + ": " + s.message());
  return db;
}

Database::~Database() {
  // Cached statements are finalized before the close; sqlite3_close_v2 defers the real close while
  // others are still open.
  cache_.clear();
  sqlite3_close_v2(db_);
}

Status Database::openAndUpgrade() {
  // Until the file is known to be ours and supported, closing must not
  // checkpoint a WAL into it.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // Set before BEGIN IMMEDIATE, so that a lock held by another process is waited for instead of
  // failing at once.
  sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
  // SQLite falls back to read-only when the file is write-protected, even though open asked for
  // read-write.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    return Status::Error("the database file is read-only (permission denied for writing)");
  }

  // The write lock is taken before the version is read, so that no other
  // process can upgrade between our check and our upgrade. Taking it writes
  // nothing to the file.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return error("", rc);  // the cause alone: locked, not a database, …
  auto version = readSchemaVersion(*this);
  if (!version.ok()) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return version.status();
  }
  int found = version.value();
  if (found > kSchemaVersion) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return Status::Error("it was written by a newer version of Velmora (schema version " + std::to_string(found) +
                         ", this version supports up to " + std::to_string(kSchemaVersion) +
                         "); it was left unchanged");
  }
  if (found < kSchemaVersion) {
    // The upgrade commits in the same transaction that read the version, so a failure at any step
    // rolls all of it back.
    Status s = upgradeSchema(*this, found);
    if (s.ok()) s = exec("COMMIT");
    if (!s.ok()) {
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return Status::Error("upgrading from schema version " + std::to_string(found) + " failed: " + s.message());
    }
  } else {
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  }

  // The journal mode cannot change to WAL inside a transaction, so this follows the COMMIT. It can
  // also write to the file, which by now is known to have a supported version.
  Status s = exec("PRAGMA journal_mode=WAL");
  if (s.ok()) s = exec("PRAGMA synchronous=FULL");
  if (!s.ok()) return s;
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return Status::Ok();
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) return error("cannot prepare a statement", rc);
  return Statement(this, stmt);
}

Result<Statement*> Database::cached(const std::string& sql) {
  auto it = cache_.find(sql);
  if (it == cache_.end()) {
    auto prepared = prepare(sql);
    if (!prepared.ok()) return prepared.status();
    it = cache_.emplace(sql, std::move(prepared.value())).first;
  }
  // Clears the previous user's position and bindings. Users of the same SQL share one Statement,
  // so a second call ends the first one's scan.
  it->second.reset();
  return &it->second;
}

Status Database::exec(const char* sql) {
  int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return error("a statement failed", rc);
  return Status::Ok();
}

int64_t Database::nowMs() const {
  if (options_.nowMs) return options_.nowMs();
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void Database::warn(const std::string& message) const {
  if (options_.warn) {
    options_.warn(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

// Keeps the writes of body when it returns ok; an error Status or a std::exception undoes them. A
// nested call normally undoes only its own part, and the outer body decides whether to go on.
Status inTransaction(Database& db, const std::function<Status()>& body) {
  if (db.inTransaction()) {
    // Deeper calls reuse this name; SQLite resolves it to the innermost savepoint.
    Status s = db.exec("SAVEPOINT nested");
    if (!s.ok()) return s;
    try {
      s = body();
    } catch (const std::exception& e) {
      s = Status::Error(std::string("the write was abandoned: ") + e.what());
    }
    if (!db.inTransaction()) return s;  // SQLite rolled back the whole transaction
    if (!s.ok()) sqlite3_exec(db.handle(), "ROLLBACK TO nested", nullptr, nullptr, nullptr);
    // ROLLBACK TO leaves the savepoint in place, so RELEASE is needed after success and failure
    // alike.
    Status released = db.exec("RELEASE nested");
    return s.ok() ? released : s;
  }
  // Takes the write lock up front, so a body that reads and then writes cannot be refused it
  // halfway.
  Status s = db.exec("BEGIN IMMEDIATE");
  if (!s.ok()) return s;
  try {
    s = body();
  } catch (const std::exception& e) {
    s = Status::Error(std::string("the write was abandoned: ") + e.what());
  }
  if (s.ok()) s = db.exec("COMMIT");
  // A failed COMMIT can leave the transaction open, so it is rolled back too. s already holds its
  // message, which this call cannot overwrite.
  if (!s.ok()) sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
  return s;
}

}  // namespace velmora::store
