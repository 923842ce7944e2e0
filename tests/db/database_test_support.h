// Helpers for the database tests: temporary data directories, a store on a
// real file whose completions run inline, waiting for an operation, raw SQL
// on the file and file checksums.
#pragma once

#include <openssl/evp.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/clock.h"
#include "app/db/data_dir.h"
#include "app/db/store_database.h"

namespace velmora::store::testing {

// A directory that exists as long as this object does. Declare it before any store or RawDb on
// db(), so that they close the file before the destructor removes it.
class TempDir {
 public:
  TempDir() {
    // mkdtemp fills in the six X characters in place, so it needs a writable buffer. It returns a
    // pointer into that same buffer, which path_ copies before tmpl goes away.
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-db-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string db() const { return databasePath(path_); }

 private:
  std::string path_;
};

// Warnings collected from any thread.
struct Warnings {
  std::mutex mu;
  std::vector<std::string> lines;
  // The returned function keeps a pointer to this object, so the Warnings must outlive the store
  // that holds it.
  std::function<void(const std::string&)> sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mu);
      lines.push_back(line);
    };
  }
  // Hands out a copy, so the caller can go through the lines without the lock while other threads
  // keep adding.
  std::vector<std::string> snapshot() {
    std::lock_guard lock(mu);
    return lines;
  }
  // Counts lines, not occurrences: a line that contains the text twice adds one.
  size_t countContaining(const std::string& text) {
    size_t n = 0;
    for (const auto& l : snapshot()) n += l.find(text) != std::string::npos;
    return n;
  }
};

// Without `warnings`, options.warn keeps its default. A given clock or Warnings is used by pointer
// and must outlive the store. The inline executor matters to await() below, which blocks the
// calling thread: a completion that had to be posted back to that thread would never run.
inline std::unique_ptr<StoreDatabase> openStore(const std::string& path, const core::Clock* clock = nullptr,
                                                Warnings* warnings = nullptr, int busyTimeoutMs = 5000) {
  StoreDatabaseOptions options;
  options.path = path;
  options.clock = clock;
  options.executor = inlineExecutor();
  if (warnings) options.warn = warnings->sink();
  options.busyTimeoutMs = busyTimeoutMs;
  return std::make_unique<StoreDatabase>(std::move(options));
}

// Starts an operation with a completion and waits for its status:
//   Status s = await([&](Done d) { repo.upsertTask("p", task, d); });
template <typename Start>
Status await(Start start) {
  // Sharing the promise keeps the lambda copyable. It also keeps the promise alive until set_value
  // has returned, even when get() wakes first on the waiting thread and this function has already
  // ended.
  auto promise = std::make_shared<std::promise<Status>>();
  auto future = promise->get_future();
  // The operation must call its completion exactly once. A second call makes set_value throw, and
  // with no call get() blocks forever, because the local pointer keeps the promise from being
  // broken.
  start([promise](const Status& s) { promise->set_value(s); });
  return future.get();
}

// The same wait for operations that deliver a value. T can't be deduced from `start`, so the
// caller names it, as in awaitResult<LoadedData>(...).
template <typename T, typename Start>
Result<T> awaitResult(Start start) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  start([promise](Result<T> r) { promise->set_value(std::move(r)); });
  return future.get();
}

inline Result<LoadedData> loadAll(ProjectRepository& repo) {
  return awaitResult<LoadedData>([&](auto done) { repo.loadAll(std::move(done)); });
}

// Puts each loaded project's documents back into its record, read the way
// the store reads them (one row at a time, after the load).
inline void fillDocuments(StoreDatabase& db, LoadedData& data) {
  for (auto* list : {&data.projects, &data.trashedProjects}) {
    for (Project& p : *list) {
      auto docs = db.readProjectDocuments(p.id);
      EXPECT_TRUE(docs.ok()) << (docs.ok() ? "" : docs.message());
      // An id without a row gives a good result with no value. That project then keeps the
      // documents it was loaded with, and the test does not fail here.
      if (docs.ok() && docs.value()) p.setDocuments(std::move(*docs.value()));
    }
  }
}

// Loads (records with their documents) and fails the test on error.
inline LoadedData mustLoad(StoreDatabase& db) {
  // ASSERT macros return from a void function and so can't be used here. The failure is recorded
  // with EXPECT and an empty LoadedData is returned, so the calling test goes on.
  auto r = loadAll(db.getRepository());
  EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
  if (!r.ok()) return LoadedData{};
  fillDocuments(db, r.value());
  return std::move(r.value());
}

// Raw access to the file with the sqlite3 library, apart from the program.
class RawDb {
 public:
  // This is a connection of its own, so it sees only what the store has committed. That lets tests
  // check that a write is durable while the store is still open.
  explicit RawDb(const std::string& path) { sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr); }
  ~RawDb() { sqlite3_close(db_); }
  void exec(const std::string& sql) {
    char* err = nullptr;
    // sqlite3_exec runs all the statements in the string, separated by semicolons, and stops at
    // the first error. The ASSERT below leaves only exec(), not the calling test.
    int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    ASSERT_EQ(rc, SQLITE_OK) << (err ? err : "") << "\n" << sql;
  }
  // Each row's columns as text ("NULL" for null).
  std::vector<std::vector<std::string>> query(const std::string& sql, std::vector<std::string> params = {}) {
    std::vector<std::vector<std::string>> rows;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sqlite3_errmsg(db_) << "\n" << sql;
      return rows;
    }
    // SQLite numbers parameters from 1, so params[0] binds to the first question mark. Each value
    // is bound as text: against a column declared without a type, such as createdAt, '1' does not
    // equal a stored integer 1.
    for (size_t i = 0; i < params.size(); ++i) sqlite3_bind_text(st, int(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(st) == SQLITE_ROW) {
      std::vector<std::string> row;
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        // SQLite converts numbers to text here, which is why tests compare a count with "1" and
        // not with 1.
        auto* t = sqlite3_column_text(st, c);
        row.push_back(t ? reinterpret_cast<const char*>(t) : "NULL");
      }
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return rows;
  }
  std::string scalar(const std::string& sql, std::vector<std::string> params = {}) {
    auto rows = query(sql, std::move(params));
    // No row gives an empty string, the same as a stored empty text.
    return rows.empty() || rows[0].empty() ? "" : rows[0][0];
  }
  // The stored JSON of one row, or null when there is none; a project row
  // with its documents put back from their own columns.
  Json row(const std::string& table, const std::string& keyColumn, const std::string& key) {
    if (table == "projects") {
      auto text = query("SELECT json, content, canvas FROM projects WHERE " + keyColumn + " = ?", {key});
      if (text.empty()) return Json();
      Json row = Json::parse(text[0][0]);
      // "NULL" stands for an SQL null, meaning the column holds no document. A document that is
      // JSON null is stored as the lowercase text null, so it passes this check and is put back as
      // a null member.
      if (text[0][1] != "NULL") row["content"] = Json::parse(text[0][1]);
      if (text[0][2] != "NULL") row["canvas"] = Json::parse(text[0][2]);
      return row;
    }
    // Table and column names can't be bound as parameters, so they are joined into the text; the
    // key is bound.
    auto text = query("SELECT json FROM " + table + " WHERE " + keyColumn + " = ?", {key});
    return text.empty() ? Json() : Json::parse(text[0][0]);
  }

 private:
  sqlite3* db_ = nullptr;
};

// The schemas that earlier versions of the program wrote, for upgrade fixtures.
inline constexpr const char* kSchemaVersion1 = R"sql(
CREATE TABLE projects (id TEXT PRIMARY KEY NOT NULL, folderId, updatedAt, createdAt, json TEXT NOT NULL);
CREATE INDEX projects_folderId ON projects (folderId);
CREATE INDEX projects_updatedAt ON projects (updatedAt);
CREATE INDEX projects_createdAt ON projects (createdAt);
CREATE TABLE tasks (id TEXT PRIMARY KEY NOT NULL, projectId, status, priority, dueDate, createdAt, completedAt,
                    json TEXT NOT NULL);
CREATE INDEX tasks_projectId ON tasks (projectId);
CREATE INDEX tasks_status ON tasks (status);
CREATE INDEX tasks_priority ON tasks (priority);
CREATE INDEX tasks_dueDate ON tasks (dueDate);
CREATE INDEX tasks_createdAt ON tasks (createdAt);
CREATE INDEX tasks_completedAt ON tasks (completedAt);
CREATE TABLE folders (id TEXT PRIMARY KEY NOT NULL, createdAt, json TEXT NOT NULL);
CREATE INDEX folders_createdAt ON folders (createdAt);
CREATE TABLE meta (key TEXT PRIMARY KEY NOT NULL, json TEXT NOT NULL);
PRAGMA user_version = 1;
)sql";

// Version 1 plus the folders' parentId (2) and the images table (3).
inline constexpr const char* kSchemaVersion3Additions = R"sql(
ALTER TABLE folders ADD COLUMN parentId;
CREATE INDEX folders_parentId ON folders (parentId);
CREATE TABLE images (hash TEXT PRIMARY KEY NOT NULL, createdAt, json TEXT NOT NULL);
CREATE INDEX images_createdAt ON images (createdAt);
PRAGMA user_version = 3;
)sql";

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The stream buffer iterator takes every byte, whitespace included. A file that can't be opened
  // gives an empty string, so sha256File() then returns the hash of empty input.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline std::string sha256File(const std::string& path) {
  std::string bytes = readFile(path);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  // len is the size EVP_Digest wrote, 32 bytes for SHA-256, so the result has 64 characters. The
  // high half comes first: byte 0xa7 gives 'a' (10), then '7'.
  for (unsigned i = 0; i < len; ++i) {
    out += kHex[digest[i] >> 4];
    out += kHex[digest[i] & 15];
  }
  return out;
}

inline Task makeTask(std::string id, int64_t createdAt) {
  Task t;
  t.id = std::move(id);
  // `id` has been moved from, so the other fields are built from t.id: "t1" gives "m-t1" and "Task
  // t1".
  t.markId = "m-" + t.id;
  t.text = "Task " + t.id;
  t.createdAt = createdAt;
  t.updatedAt = createdAt;
  return t;
}

// updatedAt equals createdAt, so a test picks the time of a project's outbox entry through this
// one argument. The project is in no folder until the test sets folderId.
inline Project makeProject(std::string id, int64_t createdAt, std::vector<Task> tasks = {}) {
  Project p;
  p.id = std::move(id);
  p.name = "Project " + p.id;
  p.kind = ProjectKind::kText;
  p.content = Json{{"type", "doc"}, {"content", Json::array({{{"type", "paragraph"}}})}};
  p.createdAt = createdAt;
  p.updatedAt = createdAt;
  p.tasks = std::move(tasks);
  return p;
}

// Unlike tasks and projects, a folder gets no updatedAt. The outbox tests rely on this to see the
// clock's time used in its place.
inline Folder makeFolder(std::string id, int64_t createdAt, std::optional<std::string> parent = std::nullopt) {
  Folder f;
  f.id = std::move(id);
  f.name = "Folder " + f.id;
  f.parentId = std::move(parent);
  f.createdAt = createdAt;
  return f;
}

// Keeps the order and any duplicates, so a test can check both.
template <typename Record>
std::vector<std::string> idsOf(const std::vector<Record>& records) {
  std::vector<std::string> ids;
  for (const auto& r : records) ids.push_back(r.id);
  return ids;
}

}  // namespace velmora::store::testing
