/*
 * Turns each repository call into a job for the writer thread and hands the outcome back through
 * the executor. A write is built on the calling thread as a WriteOp: `local` holds what to store,
 * mostly as JSON already, and `prepareOutbox` yields the maker of the matching entries. submit()
 * queues the op and the subclass's execute() runs it. loadAll and exportRows change no rows, so
 * they bypass WriteOp and read the database in a job of their own. Queued jobs hold a pointer to
 * this repository, so it must outlive them.
 */
#include "app/db/queued_repository.h"

#include "app/db/json_parse.h"

#include <memory>

#include "app/db/load_all.h"
#include "app/db/local_writes.h"
#include "app/db/rows.h"

namespace velmora::store {

namespace {

OutboxEntry entry(std::string_view table, std::string id, OutboxOp op, int64_t at) {
  return OutboxEntry{std::string(table), std::move(id), op, at};
}

// Entries that need nothing read before the local write.
std::function<Result<EntryMaker>(Database&)> fixed(EntryMaker maker) {
  // The maker is copied out rather than moved: the captures are const here, and the function stays
  // callable again.
  return [maker = std::move(maker)](Database&) -> Result<EntryMaker> { return maker; };
}

// `table` is kept as a view inside the maker, so it must point to text that outlives the queued
// op, as the kOutbox constants do.
EntryMaker upsertAtNow(std::string_view table, std::string id) {
  return [table, id = std::move(id)](int64_t now) {
    return std::vector<OutboxEntry>{entry(table, id, OutboxOp::kUpsert, now)};
  };
}

// The maker ignores its argument: with at = 1000 the entry says 1000 even when the job runs at
// 1500.
EntryMaker upsertAt(std::string_view table, std::string id, int64_t at) {
  return [table, id = std::move(id), at](int64_t) {
    return std::vector<OutboxEntry>{entry(table, id, OutboxOp::kUpsert, at)};
  };
}

// Takes the task by value, so the caller's task is untouched while the row gets the given project
// id, whatever the task held before.
Json taskRow(Task task, const std::string& projectId) {
  task.projectId = projectId;
  return toJson(task);
}

// Starting from Json::array() makes an empty order an empty list rather than null.
Json idList(const std::vector<std::string>& ids) {
  Json list = Json::array();
  for (const auto& id : ids) list.push_back(id);
  return list;
}

// An absent value becomes an explicit JSON null, so the member is still part of the write instead
// of being left out.
Json nullable(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

// Builds an update of the given members of one row. `at` only sets the time of the outbox entry:
// softDeleteProject with at = 1000 records 1000, while restoreProject passes nullopt and gets the
// clock time of the job. It is not added to the row, so a caller that wants updatedAt stored must
// put it in `members`.
WriteOp updateOp(Table table, std::string_view outboxTable, std::string id, Json members,
                 std::optional<int64_t> at) {
  WriteOp op;
  op.local = [table, id, members = std::move(members)](Database& db) {
    return writes::updateRow(db, table, id, members);
  };
  op.prepareOutbox = fixed(at ? upsertAt(outboxTable, id, *at) : upsertAtNow(outboxTable, id));
  return op;
}

// Shared by the order lists and setMeta. The value is written whatever the key, but a key that is
// not synced yields an empty entry list: "theme" gives one kv_settings entry, while a device-local
// key gives none.
WriteOp putMetaOp(std::string key, Json value) {
  WriteOp op;
  op.local = [key, value = std::move(value)](Database& db) { return putMeta(db, key, value); };
  op.prepareOutbox = fixed([key](int64_t now) {
    std::vector<OutboxEntry> entries;
    if (isSyncedMetaKey(key)) entries.push_back(entry(kOutboxSettings, key, OutboxOp::kUpsert, now));
    return entries;
  });
  return op;
}

}  // namespace

// The op is held through a shared pointer so that copying the job's function does not copy the
// rows captured in it. The completion copies both `done` and the status into the executor's task,
// because the status arrives by reference and the task may run after that reference is gone.
void QueuedRepository::submit(WriteOp op, Done done) {
  auto shared = std::make_shared<WriteOp>(std::move(op));
  context_.writer->submitGrouped([this, shared](Database& db) { return execute(db, *shared); },
                                 [this, done = std::move(done)](const Status& s) {
                                   if (done) context_.executor([done, s] { done(s); });
                                 });
}

void QueuedRepository::loadAll(std::function<void(Result<LoadedData>)> done) {
  context_.writer->submit([this, done = std::move(done)](Database* db, const Status& openError) {
    // Starts as the open error, which is what `done` receives when there is no database to read.
    Result<LoadedData> result = openError;
    if (db) {
      try {
        auto rows = readStoredRows(*db);
        result = rows.ok() ? Result<LoadedData>(assembleLoadedData(std::move(rows.value()), context_.warn))
                           : Result<LoadedData>::Error("Cannot read the local database " + db->path() + ": " +
                                                       rows.message());
      } catch (const std::exception& e) {
        // An exception from reading or assembling becomes an error result, so `done` is still
        // called and the exception does not leave the job.
        result = Result<LoadedData>::Error("Cannot read the local database " + db->path() + ": " + e.what());
      }
    }
    if (!done) return;
    // The result can be large; hand it over without copying.
    auto shared = std::make_shared<Result<LoadedData>>(std::move(result));
    // The executor's task moves the data out of the shared result, so it must run no more than
    // once.
    context_.executor([done, shared] { done(std::move(*shared)); });
  });
}

// The project and its tasks become JSON before the op is queued. Each task row takes project.id as
// its projectId, and the project row is made in the kRow form, with the tasks passed beside it.
// The outbox entry carries the project's own updatedAt, not the time of the job.
void QueuedRepository::upsertProject(Project project, Done done) {
  std::vector<Json> tasks;
  tasks.reserve(project.tasks.size());
  for (const Task& t : project.tasks) tasks.push_back(taskRow(t, project.id));
  Json row = toJson(project, ProjectForm::kRow);
  WriteOp op;
  op.local = [row = std::move(row), tasks = std::move(tasks)](Database& db) {
    return writes::upsertProject(db, row, tasks);
  };
  op.prepareOutbox = fixed(upsertAt(kOutboxProjects, project.id, project.updatedAt));
  submit(std::move(op), std::move(done));
}

void QueuedRepository::deleteProject(std::string id, Done done) {
  WriteOp op;
  op.local = [id](Database& db) { return writes::deleteProject(db, id); };
  // The task ids have to be read before the local write, which removes the rows they come from.
  // For project p1 with tasks t1 and t2 the maker returns three kDelete entries, p1 first, all
  // with the same time.
  op.prepareOutbox = [id](Database& db) -> Result<EntryMaker> {
    auto taskIds = keysWhere(db, Table::kTasks, "projectId", id);
    // Failing here makes the whole operation fail in the outbox repository before anything is
    // deleted, so tasks are not removed without their delete entries.
    if (!taskIds.ok()) return taskIds.status();
    return EntryMaker([id, taskIds = std::move(taskIds.value())](int64_t now) {
      std::vector<OutboxEntry> entries{entry(kOutboxProjects, id, OutboxOp::kDelete, now)};
      for (const auto& taskId : taskIds) entries.push_back(entry(kOutboxTasks, taskId, OutboxOp::kDelete, now));
      return entries;
    });
  };
  submit(std::move(op), std::move(done));
}

// Only deletedAt is written; the row's updatedAt stays as it was, while the outbox entry carries
// `at`.
void QueuedRepository::softDeleteProject(std::string id, int64_t at, Done done) {
  submit(updateOp(Table::kProjects, kOutboxProjects, std::move(id), {{"deletedAt", at}}, at), std::move(done));
}

// The caller gives no time, so the entry takes the clock time of the job.
void QueuedRepository::restoreProject(std::string id, Done done) {
  submit(updateOp(Table::kProjects, kOutboxProjects, std::move(id), {{"deletedAt", nullptr}}, std::nullopt),
         std::move(done));
}

// `at` goes into the row as updatedAt and into the outbox entry, so both carry the same time.
void QueuedRepository::updateProjectContent(std::string id, Json content, int64_t at, Done done) {
  Json members = Json::object();
  members["content"] = std::move(content);
  members["updatedAt"] = at;
  submit(updateOp(Table::kProjects, kOutboxProjects, std::move(id), std::move(members), at), std::move(done));
}

void QueuedRepository::updateProjectCanvas(std::string id, Json canvas, int64_t at, Done done) {
  Json members = Json::object();
  members["canvas"] = std::move(canvas);
  members["updatedAt"] = at;
  submit(updateOp(Table::kProjects, kOutboxProjects, std::move(id), std::move(members), at), std::move(done));
}

// Copies just the listed fields, so a patch cannot reach members such as content or deletedAt. A
// patch that is not an object leaves `members` empty.
void QueuedRepository::updateProjectMeta(std::string id, Json patch, Done done) {
  static constexpr const char* kFields[] = {"name", "updatedAt", "folderId", "textColor", "fillColor",
                                            "statusColors"};
  Json members = Json::object();
  if (patch.is_object()) {
    for (const char* field : kFields) {
      auto it = patch.find(field);
      if (it != patch.end()) members[field] = *it;
    }
  }
  // The entry follows the patch's updatedAt when that is a number: {"name": "A", "updatedAt":
  // 1000} records 1000. Without one, or with a null, the entry gets the time of the job and the
  // row's updatedAt receives just what the patch held.
  std::optional<int64_t> at;
  auto updated = members.find("updatedAt");
  if (updated != members.end() && updated->is_number()) at = updated->get<int64_t>();
  submit(updateOp(Table::kProjects, kOutboxProjects, std::move(id), std::move(members), at), std::move(done));
}

void QueuedRepository::reorderProjects(std::vector<std::string> ids, Done done) {
  submit(putMetaOp(std::string(writes::kProjectOrderKey), idList(ids)), std::move(done));
}

void QueuedRepository::upsertFolder(Folder folder, Done done) {
  WriteOp op;
  op.local = [row = toJson(folder)](Database& db) { return putRow(db, Table::kFolders, row); };
  // A folder without an updatedAt still needs a time for conflict decisions, so its entry falls
  // back to the time of the job.
  op.prepareOutbox = fixed(folder.updatedAt.hasValue() ? upsertAt(kOutboxFolders, folder.id, *folder.updatedAt)
                                                       : upsertAtNow(kOutboxFolders, folder.id));
  submit(std::move(op), std::move(done));
}

void QueuedRepository::deleteFolder(std::string id, Done done) {
  WriteOp op;
  op.local = [id](Database& db) { return writes::deleteFolder(db, id); };
  // The local write clears the link between these projects and the folder, so their ids must be
  // collected first. The folder gets a kDelete entry, but the projects get kUpsert ones: they
  // survive at the root and their changed rows have to be sent. Two projects in the folder
  // therefore give three entries.
  op.prepareOutbox = [id](Database& db) -> Result<EntryMaker> {
    auto projectIds = keysWhere(db, Table::kProjects, "folderId", id);
    if (!projectIds.ok()) return projectIds.status();
    return EntryMaker([id, projectIds = std::move(projectIds.value())](int64_t now) {
      std::vector<OutboxEntry> entries{entry(kOutboxFolders, id, OutboxOp::kDelete, now)};
      for (const auto& p : projectIds) entries.push_back(entry(kOutboxProjects, p, OutboxOp::kUpsert, now));
      return entries;
    });
  };
  submit(std::move(op), std::move(done));
}

void QueuedRepository::softDeleteFolder(std::string id, int64_t at, Done done) {
  submit(updateOp(Table::kFolders, kOutboxFolders, std::move(id), {{"deletedAt", at}}, at), std::move(done));
}

void QueuedRepository::restoreFolder(std::string id, Done done) {
  submit(updateOp(Table::kFolders, kOutboxFolders, std::move(id), {{"deletedAt", nullptr}}, std::nullopt),
         std::move(done));
}

// nullopt stores parentId as null, which puts the folder at the root.
void QueuedRepository::moveFolderToFolder(std::string id, std::optional<std::string> parentId, Done done) {
  submit(updateOp(Table::kFolders, kOutboxFolders, std::move(id), {{"parentId", nullable(parentId)}}, std::nullopt),
         std::move(done));
}

void QueuedRepository::reorderFolders(std::optional<std::string> parentId, std::vector<std::string> ids,
                                      Done done) {
  submit(putMetaOp(writes::folderOrderKey(parentId), idList(ids)), std::move(done));
}

// The projectId argument wins over the one inside the task. The entry uses the task's updatedAt
// when it has one, otherwise the time of the job.
void QueuedRepository::upsertTask(std::string projectId, Task task, Done done) {
  WriteOp op;
  op.local = [row = taskRow(task, projectId)](Database& db) { return putRow(db, Table::kTasks, row); };
  op.prepareOutbox = fixed(task.updatedAt.hasValue() ? upsertAt(kOutboxTasks, task.id, *task.updatedAt)
                                                     : upsertAtNow(kOutboxTasks, task.id));
  submit(std::move(op), std::move(done));
}

void QueuedRepository::upsertTasks(std::string projectId, std::vector<Task> tasks, Done done) {
  std::vector<Json> rows;
  // The ids and times are kept apart from the rows because the rows move into the local write,
  // while the entries are made after it.
  std::vector<std::pair<std::string, std::optional<int64_t>>> stamps;
  rows.reserve(tasks.size());
  for (const Task& t : tasks) {
    rows.push_back(taskRow(t, projectId));
    stamps.emplace_back(t.id, t.updatedAt.asOptional());
  }
  WriteOp op;
  op.local = [rows = std::move(rows)](Database& db) { return writes::putTasks(db, rows); };
  op.prepareOutbox = fixed([stamps = std::move(stamps)](int64_t now) {
    std::vector<OutboxEntry> entries;
    // Each task falls back on its own: with times 100 and none, and a job time of 500, the entries
    // say 100 and 500. An empty task list gives no entries.
    for (const auto& [id, at] : stamps) entries.push_back(entry(kOutboxTasks, id, OutboxOp::kUpsert, at.value_or(now)));
    return entries;
  });
  submit(std::move(op), std::move(done));
}

void QueuedRepository::deleteTask(std::string id, Done done) {
  WriteOp op;
  op.local = [id](Database& db) { return deleteRow(db, Table::kTasks, id); };
  op.prepareOutbox = fixed([id](int64_t now) {
    return std::vector<OutboxEntry>{entry(kOutboxTasks, id, OutboxOp::kDelete, now)};
  });
  submit(std::move(op), std::move(done));
}

// Three entities change, so three entries are made, all with the caller's `at`: the task, the
// project it leaves and the project it joins.
void QueuedRepository::moveTaskToProject(std::string taskId, std::string fromId, std::string toId,
                                         Json fromContent, Json toContent, int64_t at, Done done) {
  WriteOp op;
  op.local = [this, taskId, fromId, toId, fromContent = std::move(fromContent), toContent = std::move(toContent),
              at](Database& db) {
    // The address of fromContent points into this closure, so it is valid for the length of the
    // call. A non-null pointer is what asks for the source project's content to be updated too.
    return writes::moveTask(db, taskId, fromId, toId, &fromContent, toContent, at, context_.warn);
  };
  op.prepareOutbox = fixed([taskId, fromId, toId, at](int64_t) {
    return std::vector<OutboxEntry>{entry(kOutboxTasks, taskId, OutboxOp::kUpsert, at),
                                    entry(kOutboxProjects, fromId, OutboxOp::kUpsert, at),
                                    entry(kOutboxProjects, toId, OutboxOp::kUpsert, at)};
  });
  submit(std::move(op), std::move(done));
}

void QueuedRepository::moveTaskRecordToProject(std::string taskId, std::string fromId, std::string toId,
                                               Json toContent, int64_t at, Done done) {
  WriteOp op;
  op.local = [this, taskId, fromId, toId, toContent = std::move(toContent), at](Database& db) {
    // The null pointer leaves the source project's row alone, which is why the entries below name
    // the task and the target but not the source.
    return writes::moveTask(db, taskId, fromId, toId, nullptr, toContent, at, context_.warn);
  };
  op.prepareOutbox = fixed([taskId, toId, at](int64_t) {
    return std::vector<OutboxEntry>{entry(kOutboxTasks, taskId, OutboxOp::kUpsert, at),
                                    entry(kOutboxProjects, toId, OutboxOp::kUpsert, at)};
  });
  submit(std::move(op), std::move(done));
}

// The rows use the caller's `now`, but the maker's parameter of the same name hides it: the
// entries for the source, the task and the order carry the time passed to the maker. The new
// project's entry carries its own updatedAt. The order list is a synced setting and gets an entry;
// the active project does not.
void QueuedRepository::convertTaskToProject(Project newProject, std::string sourceId, Json sourceContent,
                                            std::string taskId, std::vector<std::string> projectOrder,
                                            std::optional<std::string> activeProjectId, int64_t now, Done done) {
  WriteOp op;
  op.local = [row = toJson(newProject, ProjectForm::kRow), sourceId, sourceContent = std::move(sourceContent),
              taskId, order = idList(projectOrder), active = nullable(activeProjectId), now](Database& db) {
    return writes::convertTaskToProject(db, row, sourceId, sourceContent, taskId, order, active, now);
  };
  op.prepareOutbox = fixed([newId = newProject.id, created = newProject.updatedAt, sourceId, taskId](int64_t now) {
    return std::vector<OutboxEntry>{entry(kOutboxProjects, newId, OutboxOp::kUpsert, created),
                                    entry(kOutboxProjects, sourceId, OutboxOp::kUpsert, now),
                                    entry(kOutboxTasks, taskId, OutboxOp::kDelete, now),
                                    entry(kOutboxSettings, std::string(writes::kProjectOrderKey),
                                          OutboxOp::kUpsert, now)};
  });
  submit(std::move(op), std::move(done));
}

void QueuedRepository::reorderTasks(std::string projectId, std::vector<std::string> ids, Done done) {
  submit(putMetaOp(writes::taskOrderKey(projectId), idList(ids)), std::move(done));
}

void QueuedRepository::setMeta(std::string key, Json value, Done done) {
  submit(putMetaOp(std::move(key), std::move(value)), std::move(done));
}

void QueuedRepository::exportRows(std::function<void(Result<DatabaseRows>)> done) {
  context_.writer->submit([this, done = std::move(done)](Database* db, const Status& openError) {
    Result<DatabaseRows> result = openError;
    if (db) {
      DatabaseRows rows;
      const std::pair<Table, std::vector<Json>*> tables[] = {{Table::kProjects, &rows.projects},
                                                             {Table::kTasks, &rows.tasks},
                                                             {Table::kFolders, &rows.folders},
                                                             {Table::kMeta, &rows.meta},
                                                             {Table::kImages, &rows.images}};
      // One transaction around the five reads gives them a single view of the database, so a task
      // cannot appear without a project because of a write made between two tables.
      Status s = db->exec("BEGIN");
      for (const auto& [table, out] : tables) {
        // After the first failure, including a failed BEGIN, the remaining tables are not read.
        if (!s.ok()) break;
        // `table` and `out` are captured by value as ordinary variables, because structured
        // bindings cannot be captured directly by every compiler.
        s = forEachRow(*db, table, [&, table = table, out = out](std::string_view key, std::string_view json) {
          auto row = parseJson(json);
          // A malformed row costs only itself: it is reported, and the Ok returned below keeps the
          // scan going.
          if (!row) {
            context_.warn(std::string("[store] export: ") + tableSpec(table).name + " row " + std::string(key) +
                          " skipped: malformed JSON");
          } else {
            out->push_back(std::move(*row));
          }
          return Status::Ok();
        });
      }
      if (s.ok()) s = db->exec("COMMIT");
      // The rollback's own status is dropped so that the caller sees the error that stopped the
      // export. Rows collected up to then are discarded with it.
      if (!s.ok()) db->exec("ROLLBACK");
      result = s.ok() ? Result<DatabaseRows>(std::move(rows)) : Result<DatabaseRows>(s);
    }
    if (!done) return;
    auto shared = std::make_shared<Result<DatabaseRows>>(std::move(result));
    context_.executor([done, shared] { done(std::move(*shared)); });
  });
}

void QueuedRepository::importRows(DatabaseRows rows, Done done) {
  WriteOp op;
  op.local = [rows = std::move(rows)](Database& db) {
    return writes::replaceAllRows(db, rows.projects, rows.tasks, rows.folders, rows.meta, rows.images);
  };
  // The maker returns nothing because the outbox is cleared instead, yet it must be set: execute()
  // in the outbox repository calls prepareOutbox before it looks at clearsOutbox, and calling an
  // empty std::function throws.
  op.prepareOutbox = fixed([](int64_t) { return std::vector<OutboxEntry>{}; });
  op.clearsOutbox = true;
  submit(std::move(op), std::move(done));
}

}  // namespace velmora::store
