/*
 * Applies each repository write to the stored JSON rows. The public functions wrap their steps in
 * inTransaction, and the lambda returns the first failed Status, so no later step runs after a
 * failure. Changes to part of a row go through setMembers, which reads, edits and puts back the
 * row inside the caller's transaction. Project edits that touch tasks, folders or order lists keep
 * those rows in step within the same transaction.
 */
#include "app/db/local_writes.h"

namespace velmora::store::writes {

std::string taskOrderKey(std::string_view projectId) { return "taskOrder:" + std::string(projectId); }

// No parent means the top level: nullopt gives "folderOrder:root", a parent "f1" gives
// "folderOrder:f1".
std::string folderOrderKey(const std::optional<std::string>& parentId) {
  return "folderOrder:" + (parentId ? *parentId : std::string("root"));
}

namespace {

// Sets the members without a transaction of its own.
Status setMembers(Database& db, Table table, std::string_view key, const Json& members) {
  // A missing row counts as success, so callers carry on with their remaining steps. Members not
  // named in `members` keep their stored values, and a null in `members` is stored as null instead
  // of removing the member.
  auto row = getRow(db, table, key);
  if (!row.ok()) return row.status();
  if (!row.value()) return Status::Ok();
  Json& r = *row.value();
  for (auto it = members.begin(); it != members.end(); ++it) r[it.key()] = it.value();
  return putRow(db, table, r);
}

// Content and its time are set together, so a project's `updatedAt` moves whenever these writes
// replace its content.
Json contentMembers(const Json& content, int64_t at) {
  Json m = Json::object();
  m["content"] = content;
  m["updatedAt"] = at;
  return m;
}

}  // namespace

Status updateRow(Database& db, Table table, std::string_view key, const Json& members) {
  return inTransaction(db, [&] { return setMembers(db, table, key, members); });
}

Status upsertProject(Database& db, const Json& projectRow, const std::vector<Json>& taskRows) {
  return inTransaction(db, [&]() -> Status {
    Status s = putRow(db, Table::kProjects, projectRow);
    if (!s.ok()) return s;
    // Clearing first is what removes tasks that are no longer listed: with a, b and c stored and a
    // and c passed in, b is gone afterwards. An empty `taskRows` leaves the project without tasks.
    auto stmt = db.cached("DELETE FROM tasks WHERE projectId = ?");
    if (!stmt.ok()) return stmt.status();
    // `projectRow` must hold a text "id"; get_ref throws on a value of another type.
    stmt.value()->bind(1, std::string_view(projectRow["id"].get_ref<const std::string&>()));
    s = stmt.value()->run();
    if (!s.ok()) return s;
    for (const Json& task : taskRows) {
      s = putRow(db, Table::kTasks, task);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  });
}

Status deleteProject(Database& db, std::string_view id) {
  return inTransaction(db, [&]() -> Status {
    auto stmt = db.cached("DELETE FROM tasks WHERE projectId = ?");
    if (!stmt.ok()) return stmt.status();
    stmt.value()->bind(1, id);
    Status s = stmt.value()->run();
    if (!s.ok()) return s;
    s = deleteRow(db, Table::kProjects, id);
    if (!s.ok()) return s;
    // The order list is keyed by the project, so it goes with it. The project's place in
    // "projectOrder" is not edited here.
    return deleteRow(db, Table::kMeta, taskOrderKey(id));
  });
}

Status putTasks(Database& db, const std::vector<Json>& taskRows) {
  return inTransaction(db, [&]() -> Status {
    for (const Json& task : taskRows) {
      Status s = putRow(db, Table::kTasks, task);
      if (!s.ok()) return s;
    }
    return Status::Ok();
  });
}

Status deleteFolder(Database& db, std::string_view id) {
  return inTransaction(db, [&]() -> Status {
    // Projects in the folder survive its deletion. Their keys are collected before the first row
    // is rewritten, and each then gets a null `folderId`.
    auto projects = keysWhere(db, Table::kProjects, "folderId", id);
    if (!projects.ok()) return projects.status();
    Json toRoot = {{"folderId", nullptr}};
    for (const std::string& projectId : projects.value()) {
      Status s = setMembers(db, Table::kProjects, projectId, toRoot);
      if (!s.ok()) return s;
    }
    Status s = deleteRow(db, Table::kFolders, id);
    if (!s.ok()) return s;
    // The explicit string makes the optional hold a value, so the key is the folder's own and not
    // that of the root list.
    return deleteRow(db, Table::kMeta, folderOrderKey(std::string(id)));
  });
}

Status moveTask(Database& db, std::string_view taskId, std::string_view fromId, std::string_view toId,
                const Json* fromContent, const Json& toContent, int64_t at, const Warn& warn) {
  return inTransaction(db, [&]() -> Status {
    auto task = getRow(db, Table::kTasks, taskId);
    if (!task.ok()) return task.status();
    // A missing task does not stop the move: the project contents below are still written.
    if (task.value()) {
      Json& row = *task.value();
      auto owner = row.find("projectId");
      // A different owner is only reported; the task moves to `toId` all the same. dump() is used
      // because the stored value may be of any JSON type, so a text id appears in quotes.
      if (owner == row.end() || !owner->is_string() || owner->get_ref<const std::string&>() != fromId) {
        std::string found = owner == row.end() ? "none" : owner->dump();
        warn("[store] moveTaskToProject: task " + std::string(taskId) + " belongs to " + found + ", not " +
             std::string(fromId));
      }
      row["projectId"] = std::string(toId);
      Status s = putRow(db, Table::kTasks, row);
      if (!s.ok()) return s;
    }
    if (fromContent) {
      Status s = setMembers(db, Table::kProjects, fromId, contentMembers(*fromContent, at));
      if (!s.ok()) return s;
    }
    // The target is written last, so if both ids were equal `toContent` would be the content that
    // stays. Both projects get the same time `at`.
    return setMembers(db, Table::kProjects, toId, contentMembers(toContent, at));
  });
}

Status convertTaskToProject(Database& db, const Json& newProjectRow, std::string_view sourceId,
                            const Json& sourceContent, std::string_view taskId, const Json& projectOrder,
                            const Json& activeProjectId, int64_t now) {
  return inTransaction(db, [&]() -> Status {
    // Each step runs only while `s` is ok, so the Status returned is that of the first failure. A
    // missing source project is not a failure, since setMembers accepts it.
    Status s = putRow(db, Table::kProjects, newProjectRow);
    if (s.ok()) s = setMembers(db, Table::kProjects, sourceId, contentMembers(sourceContent, now));
    if (s.ok()) s = deleteRow(db, Table::kTasks, taskId);
    if (s.ok()) s = putMeta(db, kProjectOrderKey, projectOrder);
    if (s.ok()) s = putMeta(db, "activeProjectId", activeProjectId);
    return s;
  });
}

Status replaceAllRows(Database& db, const std::vector<Json>& projects, const std::vector<Json>& tasks,
                      const std::vector<Json>& folders, const std::vector<Json>& meta,
                      const std::vector<Json>& images) {
  return inTransaction(db, [&]() -> Status {
    const std::pair<Table, const std::vector<Json>*> tables[] = {{Table::kProjects, &projects},
                                                                 {Table::kTasks, &tasks},
                                                                 {Table::kFolders, &folders},
                                                                 {Table::kMeta, &meta},
                                                                 {Table::kImages, &images}};
    // All five tables are emptied before the first row is put. An empty vector therefore leaves
    // its table empty, rather than keeping the old rows.
    for (const auto& [table, rows] : tables) {
      Status s = clearTable(db, table);
      if (!s.ok()) return s;
    }
    for (const auto& [table, rows] : tables) {
      for (const Json& row : *rows) {
        Status s = putRow(db, table, row);
        if (!s.ok()) return s;
      }
    }
    return Status::Ok();
  });
}

}  // namespace velmora::store::writes
