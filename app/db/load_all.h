// loadAll: every stored project, task, folder and meta row, turned into the
// store's records in the user's order.
//
//  1. Rows whose JSON is malformed (or not a record with a text key) are
//     skipped with a warning naming the table and key; the rest loads.
//  2. Tasks are grouped by projectId, which is dropped from each; a task whose
//     project was not loaded is skipped with a warning naming both ids (the
//     row stays in the table).
//  1a. Project rows are read without their documents (rows.h): a record's
//     `content` is null and its `canvas` absent; the documents are read one
//     at a time, when first used (readProjectDocuments).
//  3. Each project's tasks are sorted by position in meta "taskOrder:" + id
//     (when it is a list); unlisted tasks, or all of them when there is no
//     list, come after the listed ones, oldest createdAt first, ties by id.
//  4. With a meta "projectOrder" list, projects are sorted the same way;
//     without one they stay in table order (ascending id).
//  5. Folders without parentId read as top level. When some "folderOrder:"
//     key holds a list, folders are grouped by parent in order of first
//     appearance, each group with a list sorted as above, and the groups
//     concatenated; otherwise they stay in table order.
//  6. The settings come from the meta rows with their defaults.
//  7. Projects and folders are split into live and trashed, keeping order.
//
// Parsing, the costly part, is spread over `threads` threads.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/status.h"
#include "app/db/database.h"
#include "app/db/project_repository.h"

namespace velmora::store {

// (key, JSON text) per row, in key order.
struct StoredRows {
  std::vector<std::pair<std::string, std::string>> projects, tasks, folders, meta;
  // Tasks parsed while the other tables were read, in key order (empty when
  // malformed), with the warnings of their parse; `tasks` is then empty.
  bool tasksParsed = false;
  std::vector<std::optional<Task>> parsedTasks;
  std::vector<std::string> taskWarnings;
};

// Reads the four tables in one read transaction. Task rows, most of a
// library, are parsed on a second thread batch by batch while reading goes on.
Result<StoredRows> readStoredRows(Database& db);

// The ordering rules above, for merges that change a few records in place.
void sortTasksByOrder(std::vector<Task>& tasks, const Json* order);           // rule 3
void sortProjectsByOrder(std::vector<Project>& projects, const Json* order);  // rule 4
// Rule 5: `orders` maps "folderOrder:" keys to their values.
std::vector<Folder> orderFolders(std::vector<Folder> folders, const std::unordered_map<std::string, Json>& orders);

// Builds the records. Consumes `rows` (texts are freed as they are parsed).
// Sorting, grouping and the settings follow the rules above.
LoadedData assembleLoadedData(StoredRows rows, const std::function<void(const std::string&)>& warn,
                              unsigned threads = 0);

}  // namespace velmora::store
