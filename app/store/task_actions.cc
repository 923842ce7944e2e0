// Task actions that change one project's task list: add, toggle, patch,
// delete, restore and reorder.
#include <algorithm>
#include <set>

#include "app/store/project_store.h"

namespace velmora::store {

// Returns nullopt when the project is not live. When the task already exists its id is returned
// and nothing changes, so repeating a call is harmless.
std::optional<std::string> ProjectStore::addTask(const std::string& projectId, const std::string& taskId,
                                                 std::string_view text, const std::string& markId) {
  Project* p = liveProject(projectId);
  if (!p) return std::nullopt;
  // A second record with the same id would share one stored row.
  if (p->findTask(taskId)) return taskId;
  ActionScope scope(*this);
  const int64_t at = now();
  Task t = newTask(taskId, markId, trimText(text), at);
  p->tasks.push_back(t);
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.taskUpserted(projectId, taskId);
  // The write carries its own copy of the task, so later edits to the list do not alter what is
  // stored by it.
  persistInBackground("addTask", [projectId, t = std::move(t)](ProjectRepository& r, Done d) {
    r.upsertTask(projectId, t, std::move(d));
  });
  return taskId;
}

void ProjectStore::toggleTask(const std::string& projectId, const std::string& taskId) {
  Project* p = liveProject(projectId);
  Task* t = p ? p->findTask(taskId) : nullptr;
  if (!t) return;
  ActionScope scope(*this);
  const int64_t at = now();
  // Any status other than done becomes done. Undoing that leads to not started, so an earlier
  // status in between is not brought back.
  if (t->isDone()) {
    t->status = TaskStatus::kNotStarted;
    t->completedAt.reset();
  } else {
    t->status = TaskStatus::kDone;
    t->completedAt = at;
  }
  t->updatedAt = at;
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.taskUpserted(projectId, taskId);
  // Copies the task after the change; t points into the project's list and must not be kept for a
  // later write.
  persistInBackground("toggleTask", [projectId, t = *t](ProjectRepository& r, Done d) {
    r.upsertTask(projectId, t, std::move(d));
  });
}

void ProjectStore::deleteTask(const std::string& projectId, const std::string& taskId) {
  Project* p = liveProject(projectId);
  if (!p) return;
  auto it = std::find_if(p->tasks.begin(), p->tasks.end(), [&](const Task& t) { return t.id == taskId; });
  if (it == p->tasks.end()) return;
  ActionScope scope(*this);
  p->tasks.erase(it);
  p->updatedAt = now();
  // The project is announced as well as the task, because its updatedAt and its task counts change
  // with the list.
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.taskRemoved(projectId, taskId);
  persistInBackground("deleteTask", [taskId](ProjectRepository& r, Done d) { r.deleteTask(taskId, std::move(d)); });
}

// Puts a task back at the end of the list, replacing a record with the same id if there is one.
void ProjectStore::restoreTask(const std::string& projectId, Task task) {
  Project* p = liveProject(projectId);
  if (!p) return;
  ActionScope scope(*this);
  const int64_t at = now();
  auto same = [&](const Task& t) { return t.id == task.id; };
  // Checked before the erase, which removes the evidence. Restoring a into a, b, c gives b, c, a,
  // so the position of an existing task changes and the new order must be announced too.
  const bool replaced = std::any_of(p->tasks.begin(), p->tasks.end(), same);
  p->tasks.erase(std::remove_if(p->tasks.begin(), p->tasks.end(), same), p->tasks.end());
  task.projectId.reset();  // in memory the owner is the list
  task.updatedAt = at;
  // Copied rather than moved, since the task's id is still needed for the delta and the whole
  // record for the write.
  p->tasks.push_back(task);
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.taskUpserted(projectId, task.id);
  if (replaced) delta_.tasksReordered(projectId);
  persistInBackground("restoreTask", [projectId, task = std::move(task)](ProjectRepository& r, Done d) {
    r.upsertTask(projectId, task, std::move(d));
  });
}

void ProjectStore::updateTaskDetails(const std::string& projectId, const std::string& taskId,
                                     const TaskPatch& patch) {
  Project* p = liveProject(projectId);
  Task* t = p ? p->findTask(taskId) : nullptr;
  if (!t) return;
  ActionScope scope(*this);
  const int64_t at = now();
  *t = applyTaskPatch(*t, patch, at);
  // The task and its project get the same timestamp, taken once above.
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.taskUpserted(projectId, taskId);
  persistInBackground("updateTaskDetails", [projectId, t = *t](ProjectRepository& r, Done d) {
    r.upsertTask(projectId, t, std::move(d));
  });
}

void ProjectStore::massUpdateTasks(const std::string& projectId, const std::vector<std::string>& taskIds,
                                   const TaskPatch& patch) {
  if (taskIds.empty()) return;
  Project* p = liveProject(projectId);
  if (!p) return;
  ActionScope scope(*this);
  const int64_t at = now();
  // As a set, repeated ids patch a task once, and ids that are not in this project match nothing.
  const std::set<std::string> wanted(taskIds.begin(), taskIds.end());
  std::vector<Task> changed;
  for (Task& t : p->tasks) {
    if (!wanted.count(t.id)) continue;
    t = applyTaskPatch(t, patch, at);
    // Copies are collected so that the whole batch goes to the repository in a single upsertTasks
    // call.
    changed.push_back(t);
    delta_.taskUpserted(projectId, t.id);
  }
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, projectId);
  if (changed.empty()) return;
  persistInBackground("massUpdateTasks", [projectId, changed = std::move(changed)](ProjectRepository& r, Done d) {
    r.upsertTasks(projectId, changed, std::move(d));
  });
}

// Rebuilds the list from the given ids. With tasks a, b, c, d and the ids c, x, c, a, the unknown
// x and the second c are skipped, and b and d follow in their old order: c, a, b, d.
void ProjectStore::reorderTasks(const std::string& projectId, const std::vector<std::string>& orderedIds) {
  Project* p = liveProject(projectId);
  if (!p) return;
  ActionScope scope(*this);
  std::vector<Task> ordered;
  std::set<std::string> taken;
  for (const std::string& id : orderedIds) {
    if (taken.count(id)) continue;
    if (const Task* t = p->findTask(id)) {
      ordered.push_back(*t);
      taken.insert(id);
    }
  }
  // The list should name every task; one it left out is kept, at the end,
  // rather than dropped from memory while its row stays stored.
  for (const Task& t : p->tasks)
    if (!taken.count(t.id)) ordered.push_back(t);
  // Replaced only now, because findTask and the loop above still read the old list.
  p->tasks = std::move(ordered);
  p->updatedAt = now();
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.tasksReordered(projectId);
  // Taken from the finished list, not from orderedIds, so the stored order names each task in
  // memory and no unknown or repeated id from the caller.
  std::vector<std::string> ids;
  for (const Task& t : p->tasks) ids.push_back(t.id);
  persistInBackground("reorderTasks", [projectId, ids = std::move(ids)](ProjectRepository& r, Done d) {
    r.reorderTasks(projectId, ids, std::move(d));
  });
}

}  // namespace velmora::store
