/*
 * Brings a database from its stored version to kSchemaVersion, one numbered step at a time.
 * upgradeSchema() loops over upgradeStep(), where a step runs its SQL, rewrites rows through
 * upgradeEachRow(), or does both. New columns have to exist before rows are written, because the
 * row functions name the columns of the current TableSpec. The first failure ends the loop before
 * the version number is set, and undoing the finished part is left to the caller's transaction.
 */
#include "app/db/schema.h"

#include <string>

#include "app/shell/time_zone.h"
#include "app/db/database.h"
#include "app/db/row_upgrades.h"
#include "app/db/rows.h"

namespace velmora::store {

namespace {

// Rows keep their record as JSON; the other columns copy the key and the
// indexed members (rows.h keeps them in step).
constexpr const char* kVersion1 = R"sql(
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
)sql";

constexpr const char* kVersion2 = R"sql(
ALTER TABLE folders ADD COLUMN parentId;
CREATE INDEX folders_parentId ON folders (parentId);
)sql";

constexpr const char* kVersion3 = R"sql(
CREATE TABLE images (hash TEXT PRIMARY KEY NOT NULL, createdAt, json TEXT NOT NULL);
CREATE INDEX images_createdAt ON images (createdAt);
)sql";

// `table` is an SQL keyword and so needs the quotes. The two-part primary key allows one entry per
// entity, and WITHOUT ROWID stores the rows directly in that key's tree.
constexpr const char* kVersion5 = R"sql(
CREATE TABLE outbox ("table" TEXT NOT NULL, entityId TEXT NOT NULL, json TEXT NOT NULL,
                     PRIMARY KEY ("table", entityId)) WITHOUT ROWID;
)sql";

Status upgradeTo2(Database& db) {
  Status s = db.exec(kVersion2);
  if (!s.ok()) return s;
  // Every row is written again, also to copy any parentId into its new column.
  return upgradeEachRow(db, Table::kFolders, [](Json& folder) {
    fillFolderParent(folder);
    return true;
  });
}

// Changes rows only, with no new SQL schema. The zone is resolved once, before the loop, so that
// all tasks are judged by the same one. In UTC, a date-only dueDate of 0 becomes 86399999, the
// last millisecond of that day.
Status upgradeTo4(Database& db) {
  auto stored = getMetaValue(db, "timezone");
  if (!stored.ok()) return stored.status();
  std::string setting;
  // A missing row or a value that is not text leaves the setting empty.
  if (stored.value() && stored.value()->is_string()) setting = stored.value()->get<std::string>();
  const std::string zone = shell::resolveTimeZone(setting);
  return upgradeEachRow(db, Table::kTasks, [&](Json& task) { return reanchorDateOnlyDue(task, zone); });
}

Status upgradeTo5(Database& db) {
  Status s = db.exec(kVersion5);
  if (!s.ok()) return s;
  // Read once, so that the rows filled from the clock in this step share one instant.
  const int64_t now = db.nowMs();
  auto fill = [now](Json& row) { return fillUpdatedAt(row, now); };
  s = upgradeEachRow(db, Table::kTasks, fill);
  if (!s.ok()) return s;
  return upgradeEachRow(db, Table::kFolders, fill);
}

constexpr const char* kVersion6 = R"sql(
ALTER TABLE projects ADD COLUMN content TEXT;
ALTER TABLE projects ADD COLUMN canvas TEXT;
)sql";

Status upgradeTo6(Database& db) {
  Status s = db.exec(kVersion6);
  if (!s.ok()) return s;
  // Writing a row back puts its documents into the new columns.
  return upgradeEachRow(db, Table::kProjects, [](Json& project) {
    // The JSON itself is not changed here: returning true only asks for the row to be written
    // back, and that write does the split. A project with neither member can be skipped, since ADD
    // COLUMN already left both its columns NULL.
    return project.contains(kDocumentMembers[0]) || project.contains(kDocumentMembers[1]);
  });
}

Status upgradeStep(Database& db, int version) {
  switch (version) {
    case 1: return db.exec(kVersion1);
    case 2: return upgradeTo2(db);
    case 3: return db.exec(kVersion3);
    case 4: return upgradeTo4(db);
    case 5: return upgradeTo5(db);
    case 6: return upgradeTo6(db);
  }
  // Reached when kSchemaVersion is raised without adding a case here; the upgrade then fails
  // instead of recording a version whose step did not run.
  return Status::Error("no upgrade to schema version " + std::to_string(version));
}

}  // namespace

Result<int> readSchemaVersion(Database& db) {
  auto stmt = db.prepare("PRAGMA user_version");
  if (!stmt.ok()) return stmt.status();
  auto row = stmt.value().step();
  if (!row.ok()) return row.status();
  if (!row.value()) return Status::Error("the schema version cannot be read");
  return static_cast<int>(stmt.value().columnInt(0));
}

// Starting from 3 this runs steps 4, 5 and 6; starting from 6 it runs none.
Status upgradeSchema(Database& db, int fromVersion) {
  for (int version = fromVersion + 1; version <= kSchemaVersion; ++version) {
    Status s = upgradeStep(db, version);
    if (!s.ok()) return Status::Error("step to version " + std::to_string(version) + ": " + s.message());
  }
  return db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

}  // namespace velmora::store
