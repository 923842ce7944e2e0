// Task actions that also change documents: moving a task with its
// highlighted text, converting a task into a project and decomposing a task
// into subtasks.
#include <algorithm>

#include "app/documents/document_functions.h"
#include "app/store/project_store.h"

namespace velmora::store {

namespace {

// The id must belong to a task of `p`: the iterator is used without a check, so callers test with
// findTask first. Erasing shifts the later tasks, which makes any pointer findTask returned into
// this list unusable afterwards.
Task takeTask(Project& p, const std::string& taskId) {
  auto it = std::find_if(p.tasks.begin(), p.tasks.end(), [&](const Task& t) { return t.id == taskId; });
  Task t = std::move(*it);
  p.tasks.erase(it);
  return t;
}

// Stands in when no highlighted text is at hand. The result is an array in every case: one node,
// or empty when fragmentForTask gives nothing.
Json fallbackFragment(const Task& task) {
  Json fragment = Json::array();
  if (auto node = documents::fragmentForTask(task)) fragment.push_back(std::move(*node));
  return fragment;
}

}  // namespace

// Takes the highlighted text out of one document, appends it to the other, and moves the task
// record along with it. Memory is changed first; one repository call then receives both documents,
// so the two sides of the move are written together.
void ProjectStore::moveTaskToProject(const std::string& fromId, const std::string& taskId, const std::string& toId) {
  if (fromId == toId) return;
  Project* from = liveProject(fromId);
  Project* to = liveProject(toId);
  if (!from || !to) return;
  if (!sameKind(*from, *to)) {
    log("moveTaskToProject: cross-kind move blocked " + fromId + " " + toId);
    return;
  }
  const Task* found = from->findTask(taskId);
  if (!found) {
    log("moveTaskToProject: task not found " + taskId);
    return;
  }
  ActionScope scope(*this);
  // A single time is used for both projects and for the write, so memory and database carry the
  // same edit time.
  const int64_t at = now();
  ProjectDocuments* fromDocs = documentsForChange(fromId);
  auto cut = documents::cutTaskFragment(fromDocs->content, found->id, found->markId);
  // `found` points into the source project's task list, so the fallback has to be built here,
  // before takeTask removes the record.
  Json fragment = cut.fragment.empty() ? fallbackFragment(*found) : std::move(cut.fragment);
  fromDocs->content = std::move(cut.document);
  // A copy taken for the write. `fromDocs` is not used again once documentsResized has been
  // called.
  Json fromContent = fromDocs->content;
  documentsResized(fromId);
  ProjectDocuments* toDocs = documentsForChange(toId);
  toDocs->content = documents::appendParagraph(toDocs->content, fragment);
  Json toContent = toDocs->content;
  documentsResized(toId);
  // Both projects are looked up again because the document calls above come between the first
  // lookup and these changes.
  from = liveProject(fromId);
  to = liveProject(toId);
  Task task = takeTask(*from, taskId);
  from->updatedAt = at;
  to->tasks.push_back(task);
  to->updatedAt = at;
  // The transaction below writes both documents as they are now; an older
  // queued value must not land after it.
  dropPending(fromId, QueueKind::kContent);
  dropPending(toId, QueueKind::kContent);
  for (const std::string* id : {&fromId, &toId}) {
    delta_.upserted(StoreList::kProjects, *id);
    delta_.contentChanged(*id);
  }
  delta_.taskRemoved(fromId, taskId);
  delta_.taskUpserted(toId, taskId);
  // Two documents are pinned but the write reports to one callback, so the lambda below hands its
  // status to both. Leaving one out would mean that project's callback is never run.
  Done unpinFrom = pinUntilWritten(fromId), unpinTo = pinUntilWritten(toId);
  persistInBackground(
      "moveTaskToProject",
      [taskId, fromId, toId, fromContent = std::move(fromContent), toContent = std::move(toContent), at](
          ProjectRepository& r, Done d) {
        r.moveTaskToProject(taskId, fromId, toId, fromContent, toContent, at, std::move(d));
      },
      [unpinFrom, unpinTo](const Status& s) {
        unpinFrom(s);
        unpinTo(s);
      });
}

// Moves the record only and leaves the source document as it is, so a caller that has already
// dealt with the text passes it in as `fragment`. That is why only the target's content is
// written, announced as changed and pinned here.
void ProjectStore::moveTaskRecordAndAppend(const std::string& fromId, const std::string& taskId,
                                           const std::string& toId, const Json& fragment) {
  if (fromId == toId) return;
  Project* from = liveProject(fromId);
  Project* to = liveProject(toId);
  if (!from || !to) return;
  if (!sameKind(*from, *to)) {
    log("moveTaskRecordAndAppend: cross-kind move blocked " + fromId + " " + toId);
    return;
  }
  // Guards the precondition of takeTask below, before anything has been changed.
  if (!from->findTask(taskId)) return;
  ActionScope scope(*this);
  const int64_t at = now();
  ProjectDocuments* toDocs = documentsForChange(toId);
  from = liveProject(fromId);
  to = liveProject(toId);
  Task task = takeTask(*from, taskId);
  // Null, an object and an empty array all count as no text given, and the paragraph is then built
  // from the task itself.
  const bool given = fragment.is_array() && !fragment.empty();
  toDocs->content = documents::appendParagraph(toDocs->content, given ? fragment : fallbackFragment(task));
  Json toContent = toDocs->content;
  documentsResized(toId);
  // Moved only now, because the fallback above still had to read the task.
  to->tasks.push_back(std::move(task));
  from->updatedAt = at;
  to->updatedAt = at;
  // Only the target's queued content is dropped. The source's document is not part of this write,
  // so a queued value for it must still go out.
  dropPending(toId, QueueKind::kContent);
  delta_.upserted(StoreList::kProjects, fromId);
  delta_.upserted(StoreList::kProjects, toId);
  delta_.contentChanged(toId);
  delta_.taskRemoved(fromId, taskId);
  delta_.taskUpserted(toId, taskId);
  persistInBackground(
      "moveTaskRecordAndAppend",
      [taskId, fromId, toId, toContent = std::move(toContent), at](ProjectRepository& r, Done d) {
        r.moveTaskRecordToProject(taskId, fromId, toId, toContent, at, std::move(d));
      },
      pinUntilWritten(toId));
}

// Returns the new project's id, or nullopt with nothing changed when the project or the task is
// missing. The task's highlight is stripped from the source document, the task leaves its list,
// and the new project becomes the active one.
std::optional<std::string> ProjectStore::convertTaskToProject(const std::string& projectId,
                                                              const std::string& taskId) {
  Project* source = liveProject(projectId);
  if (!source) return std::nullopt;
  const Task* found = source->findTask(taskId);
  if (!found) {
    log("convertTaskToProject: task not found " + taskId);
    return std::nullopt;
  }
  ActionScope scope(*this);
  const int64_t at = now();
  // Has to come before takeTask, since it reads both the task and its project.
  Project created = newProjectFromTask(*found, *source, at);
  // Copied so that the strip below does not read through `found` after documentsForChange has run.
  const std::string foundId = found->id, foundMarkId = found->markId;
  ProjectDocuments* sourceDocs = documentsForChange(projectId);
  sourceDocs->content = documents::stripTaskHighlight(sourceDocs->content, foundId, foundMarkId);
  Json sourceContent = sourceDocs->content;
  documentsResized(projectId);
  source = liveProject(projectId);
  // The removed task is discarded on purpose: its data already went into `created`.
  takeTask(*source, taskId);
  source->updatedAt = at;
  // The write below carries the source document as it is now, so an older queued value must not
  // follow it.
  dropPending(projectId, QueueKind::kContent);
  // Kept apart because `created` is moved into the write, while the id is still needed for the
  // callbacks and the return value.
  const std::string newId = created.id;
  adoptProject(created, state_.projects);  // `source` dangles once the list grows
  state_.settings.activeProjectId = newId;
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.contentChanged(projectId);
  delta_.taskRemoved(projectId, taskId);
  delta_.entered(StoreList::kProjects, newId);
  delta_.field("activeProjectId");
  Done unpinSource = pinUntilWritten(projectId), unpinCreated = pinUntilWritten(newId);
  // `order` is read when the lambda is built, after adoptProject, so it reflects the list with the
  // new project in it. The new id is passed a second time as its own argument, next to the order,
  // so this one call covers the whole conversion.
  persistInBackground(
      "convertTaskToProject",
      [created = std::move(created), projectId, sourceContent = std::move(sourceContent), taskId,
       order = liveProjectIds(), newId, at](ProjectRepository& r, Done d) {
        r.convertTaskToProject(created, projectId, sourceContent, taskId, order, newId, at, std::move(d));
      },
      [unpinSource, unpinCreated](const Status& s) {
        unpinSource(s);
        unpinCreated(s);
      });
  return newId;
}

// Turns the subtasks into a headed block in the document and into tasks of the same project.
// insertDecomposition hands back each item with its task and mark ids, and the tasks are built
// from those, which keeps records and highlights matched.
void ProjectStore::decomposeTask(const std::string& projectId, const std::string& parentTaskId,
                                 std::vector<Subtask> subtasks) {
  std::vector<documents::DecompositionItem> items;
  for (Subtask& s : subtasks) {
    std::string text = trimText(s.text);
    // Blank entries are skipped: "  Buy milk ", "   " and "Call" give two items, "Buy milk" and
    // "Call".
    if (text.empty()) continue;
    documents::DecompositionItem item;
    item.text = std::move(text);
    item.priority = s.priority;
    item.dueDate = s.dueDate;
    item.dueHasTime = s.dueHasTime;
    items.push_back(std::move(item));
  }
  // Tested before any lookup or change, so a list of blanks leaves no lone heading in the
  // document.
  if (items.empty()) return;
  Project* p = liveProject(projectId);
  if (!p) return;
  const Task* parent = p->findTask(parentTaskId);
  if (!parent) {
    log("decomposeTask: parent task not found " + parentTaskId);
    return;
  }
  ActionScope scope(*this);
  const int64_t at = now();
  // Read from the parent now, because the loop below grows the task list and `parent` points into
  // it.
  const std::string heading = documents::decompositionHeading(parent->text);
  ProjectDocuments* docs = documentsForChange(projectId);
  auto result = documents::insertDecomposition(docs->content, parentTaskId, heading, std::move(items));
  // Copied rather than moved, as the same document is handed to the queue further down.
  docs->content = result.document;
  documentsResized(projectId);
  p = liveProject(projectId);
  std::vector<Task> created;
  for (const auto& item : result.items) {
    Task t = newTask(item.taskId, item.markId, item.text, at);
    t.priority = item.priority;
    t.dueDate = item.dueDate;
    // Set only when true; otherwise the task keeps whatever newTask gave it.
    if (item.dueHasTime) t.dueHasTime = true;
    p->tasks.push_back(t);
    delta_.taskUpserted(projectId, t.id);
    created.push_back(std::move(t));
  }
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, projectId);
  delta_.contentChanged(projectId);
  // Unlike the moves above, the document goes through the content queue here, and the repository
  // call below writes just the new task rows.
  enqueue(QueueKind::kContent, projectId, std::move(result.document), at);
  persistInBackground("decomposeTask", [projectId, created = std::move(created)](ProjectRepository& r, Done d) {
    r.upsertTasks(projectId, created, std::move(d));
  });
}

}  // namespace velmora::store
