/*
 * Fetches the content and canvas of one project row through a read-only connection that is opened
 * lazily and keeps a single prepared statement. read() opens when db_ is null, binds the id, steps
 * once and parses both columns while the statement still holds the row. A NULL column leaves the
 * field as constructed, whereas a stored JSON null sets the canvas to null; parseDocumentColumns
 * follows the same rule for columns already fetched.
 */
#include "app/db/document_reader.h"

#include "app/db/database.h"
#include "app/db/json_parse.h"

namespace velmora::store {

Result<ProjectDocuments> parseDocumentColumns(const DocumentColumns& columns) {
  ProjectDocuments docs;
  if (columns.content) {
    auto content = parseJson(*columns.content);
    if (!content) return Result<ProjectDocuments>::Error("its content holds malformed JSON");
    docs.content = std::move(*content);
  }
  if (columns.canvas) {
    auto canvas = parseJson(*columns.canvas);
    if (!canvas) return Result<ProjectDocuments>::Error("its canvas holds malformed JSON");
    if (canvas->is_null()) {
      docs.canvas = nullptr;
    } else {
      docs.canvas = std::move(*canvas);
    }
  }
  return docs;
}

DocumentReader::~DocumentReader() { close(); }

// The statement is finalised before its connection. Nulling both pointers makes a second call do
// nothing and tells read() to open again.
void DocumentReader::close() {
  if (select_) sqlite3_finalize(select_);
  select_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

Status DocumentReader::open() {
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db_, busyTimeoutMs_);
    rc = sqlite3_prepare_v3(db_, "SELECT content, canvas FROM projects WHERE id = ?", -1, SQLITE_PREPARE_PERSISTENT,
                            &select_, nullptr);
  }
  if (rc == SQLITE_OK) return Status::Ok();
  // Built before close(), since the error text and errno are read from the connection. SQLite
  // usually hands back a handle even when opening fails, so it has to be closed here too.
  std::string message = "Cannot read the local database " + path_ + ": " +
                        describeSqliteError(rc, db_ ? sqlite3_system_errno(db_) : 0);
  if (db_) message += std::string(" (") + sqlite3_errmsg(db_) + ")";
  close();
  return Status::Error(std::move(message));
}

Result<std::optional<ProjectDocuments>> DocumentReader::read(std::string_view projectId) {
  using R = Result<std::optional<ProjectDocuments>>;
  if (!db_) {
    Status s = open();
    if (!s.ok()) return s;
  }
  // SQLITE_STATIC means SQLite keeps the caller's pointer without copying; the id is only read by
  // the step below, and each call binds anew.
  sqlite3_bind_text64(select_, 1, projectId.data(), projectId.size(), SQLITE_STATIC, SQLITE_UTF8);
  int rc = sqlite3_step(select_);
  if (rc == SQLITE_DONE) {
    sqlite3_reset(select_);
    return std::optional<ProjectDocuments>();
  }
  if (rc != SQLITE_ROW) {
    std::string message = "reading project " + std::string(projectId) + " failed: " +
                          describeSqliteError(rc, sqlite3_system_errno(db_)) + " (" + sqlite3_errmsg(db_) + ")";
    sqlite3_reset(select_);
    return R::Error(std::move(message));
  }
  auto text = [this](int column) -> std::optional<std::string_view> {
    if (sqlite3_column_type(select_, column) == SQLITE_NULL) return std::nullopt;
    // The text is fetched before its byte count, because the text call may convert the value and
    // change its length.
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(select_, column));
    return std::string_view(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(select_, column)));
  };
  // Parsed straight from SQLite's buffer: a document is not copied as text.
  ProjectDocuments docs;
  std::optional<std::string> failure;
  if (auto content = text(0)) {
    auto parsed = parseJson(*content);
    if (parsed) {
      docs.content = std::move(*parsed);
    } else {
      failure = "its content holds malformed JSON";
    }
  }
  if (auto canvas = text(1); canvas && !failure) {
    auto parsed = parseJson(*canvas);
    if (!parsed) {
      failure = "its canvas holds malformed JSON";
    } else if (parsed->is_null()) {
      docs.canvas = nullptr;
    } else {
      docs.canvas = std::move(*parsed);
    }
  }
  // Resetting invalidates the views from text(), so parsing must be over by now. It also ends the
  // read transaction, letting the next read see newer commits.
  sqlite3_reset(select_);
  if (failure) return R::Error("project " + std::string(projectId) + ": " + *failure);
  return std::optional<ProjectDocuments>(std::move(docs));
}

}  // namespace velmora::store
