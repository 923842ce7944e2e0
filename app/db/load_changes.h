// Reading back the rows a sync pull stored, so that the store can merge them
// in place instead of loading everything again.
//
// For each id the current row, or nothing when the row is gone (deleted by
// the pull). Project rows are read without their documents, like loadAll.
// Alongside: the order lists the merge needs to place what it changes — the
// "taskOrder:" rows of every project a changed task or project belongs to,
// "projectOrder", and every "folderOrder:" row when folders changed.
//
// Thread: the writer thread (run it through StoreDatabase::run, so that it
// sees the pull's writes).
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/db/database.h"
#include "app/records/folder.h"
#include "app/records/project.h"
#include "app/records/task.h"

namespace velmora::store {

// What a sync pull stored: the keys of the rows it wrote or deleted, per
// local table.
struct RemoteChanges {
  std::vector<std::string> projects, tasks, folders, meta;
  bool empty() const { return projects.empty() && tasks.empty() && folders.empty() && meta.empty(); }
};

struct ChangedRows {
  std::vector<std::pair<std::string, std::optional<Project>>> projects;  // without documents
  std::vector<std::pair<std::string, std::optional<Task>>> tasks;        // with projectId
  std::vector<std::pair<std::string, std::optional<Folder>>> folders;
  std::vector<std::pair<std::string, std::optional<Json>>> meta;         // key -> value
  std::unordered_map<std::string, Json> orders;  // the order rows described above, by key
};

// One read transaction. Rows that do not parse are treated as gone, with a
// warning through the database.
Result<ChangedRows> readChangedRows(Database& db, const RemoteChanges& changes);

}  // namespace velmora::store
