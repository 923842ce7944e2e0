// ProjectRepository: the store's only way to read and write the local
// database.
//
// Every operation is queued on the database's writer thread and runs there
// as one job, in the order the operations were started; operations described
// as one transaction are atomic. When the job's writes are durable (or have
// failed) its completion is handed to the Executor given to StoreDatabase:
// `done` gets Status::Ok() or the database's error. Callers may omit `done`.
//
// "Update" operations change only the named fields of an existing row and do
// nothing when the row is missing; "upsert" and "put" write whole rows.
//
// LocalProjectRepository writes the tables. OutboxProjectRepository runs the
// same writes and then, as a separate write, records which entities changed
// in the outbox (outbox.h), with "now" taken once per operation after the
// local write. StoreDatabase::getRepository() picks one by the sync flag.
//
// Thread: call from one thread (the core loop). Arguments are copied or moved
// into the job; nothing refers to the caller's data afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/records/folder.h"
#include "app/records/project.h"
#include "app/records/settings.h"
#include "app/records/task.h"

namespace velmora::store {

using Done = std::function<void(const Status&)>;

// What loadAll returns: every project and folder, live and trashed, in the
// user's order, and the settings.
struct LoadedData {
  std::vector<Project> projects;  // live, with their tasks
  std::vector<Folder> folders;    // live
  std::vector<Project> trashedProjects;
  std::vector<Folder> trashedFolders;
  AppSettings settings;
};

// The raw rows of the five data tables, each as its stored JSON object, in
// key order (the backup's export and import are built on these).
struct DatabaseRows {
  std::vector<Json> projects;
  std::vector<Json> tasks;
  std::vector<Json> folders;
  std::vector<Json> meta;    // {key, value}
  std::vector<Json> images;  // {hash, data, size, createdAt}
};

class ProjectRepository {
 public:
  virtual ~ProjectRepository() = default;

  // Reads everything; see load_all.h for the ordering and skipping rules. A
  // database that cannot be opened fails with the reason.
  virtual void loadAll(std::function<void(Result<LoadedData>)> done) = 0;

  // One transaction: put the project row (without tasks), delete every task
  // row of the project, put each of `project.tasks` with its projectId.
  virtual void upsertProject(Project project, Done done = {}) = 0;
  // One transaction: delete the project's task rows, its row and its
  // "taskOrder:" meta row.
  virtual void deleteProject(std::string id, Done done = {}) = 0;
  virtual void softDeleteProject(std::string id, int64_t at, Done done = {}) = 0;  // deletedAt = at
  virtual void restoreProject(std::string id, Done done = {}) = 0;                 // deletedAt = null
  virtual void updateProjectContent(std::string id, Json content, int64_t at, Done done = {}) = 0;
  virtual void updateProjectCanvas(std::string id, Json canvas, int64_t at, Done done = {}) = 0;
  // `patch` is an object with any of name, updatedAt, folderId, textColor,
  // fillColor, statusColors; other members are ignored.
  virtual void updateProjectMeta(std::string id, Json patch, Done done = {}) = 0;
  virtual void reorderProjects(std::vector<std::string> ids, Done done = {}) = 0;  // meta projectOrder

  virtual void upsertFolder(Folder folder, Done done = {}) = 0;
  // One transaction: projects in the folder move to the root; the folder row
  // and its "folderOrder:" meta row are deleted.
  virtual void deleteFolder(std::string id, Done done = {}) = 0;
  virtual void softDeleteFolder(std::string id, int64_t at, Done done = {}) = 0;
  virtual void restoreFolder(std::string id, Done done = {}) = 0;
  virtual void moveFolderToFolder(std::string id, std::optional<std::string> parentId, Done done = {}) = 0;
  // meta "folderOrder:" + parent id, or "folderOrder:root" for nullopt.
  virtual void reorderFolders(std::optional<std::string> parentId, std::vector<std::string> ids,
                              Done done = {}) = 0;

  virtual void upsertTask(std::string projectId, Task task, Done done = {}) = 0;
  virtual void upsertTasks(std::string projectId, std::vector<Task> tasks, Done done = {}) = 0;
  virtual void deleteTask(std::string id, Done done = {}) = 0;
  // One transaction: the task row moves to `toId` (a warning is logged when
  // it was not in `fromId`); both projects get their content and updatedAt.
  virtual void moveTaskToProject(std::string taskId, std::string fromId, std::string toId, Json fromContent,
                                 Json toContent, int64_t at, Done done = {}) = 0;
  // As moveTaskToProject, but only the target's content and updatedAt change.
  virtual void moveTaskRecordToProject(std::string taskId, std::string fromId, std::string toId, Json toContent,
                                       int64_t at, Done done = {}) = 0;
  // One transaction: put the new project row, update the source's content
  // and updatedAt = now, delete the task row, put projectOrder and
  // activeProjectId.
  virtual void convertTaskToProject(Project newProject, std::string sourceId, Json sourceContent,
                                    std::string taskId, std::vector<std::string> projectOrder,
                                    std::optional<std::string> activeProjectId, int64_t now, Done done = {}) = 0;
  virtual void reorderTasks(std::string projectId, std::vector<std::string> ids, Done done = {}) = 0;
  virtual void setMeta(std::string key, Json value, Done done = {}) = 0;

  // One read transaction over the five data tables.
  virtual void exportRows(std::function<void(Result<DatabaseRows>)> done) = 0;
  // One transaction: clear the five data tables and put the given rows.
  // The outbox repository then clears the outbox.
  virtual void importRows(DatabaseRows rows, Done done = {}) = 0;
};

}  // namespace velmora::store
