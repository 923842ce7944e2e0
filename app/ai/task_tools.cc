// The task tools.
#include "app/ai/due_date.h"
#include "app/ai/tool_lookup.h"
#include "app/ai/tool_outcome.h"
#include "app/ai/tool_results.h"
#include "app/ai/tool_routines.h"
#include "app/documents/document_functions.h"
#include "app/documents/document_model.h"
#include "app/records/new_id.h"

namespace velmora::ai {

namespace {

// Returns a reference into the store's state; callers use it at once or, like listTasks, copy it.
const std::string& settingsZone(const store::ProjectStore& store) { return store.state().settings.timezone; }

// The `dueDate` member as a patch: the parsed value, or ToolError.
void addDueDate(store::TaskPatch& patch, const Json& argument, std::string_view zone) {
  Result<DueDateValue> due = parseDueDateArgument(argument, zone);
  if (!due.ok()) throw ToolError(due.message());
  // A null argument arrives here as an empty optional. The tri-state lets the patch say "clear the
  // date", which differs from a patch that never mentions one.
  patch.dueDate = store::TriState<int64_t>::FromOptional(due.value().dueDate);
  patch.dueHasTime = due.value().dueHasTime;
}

std::optional<store::TaskStatus> statusArg(const Json& args) {
  auto s = optionalStringArg(args, "status");
  // Absent, null and empty text all leave the patch without a status, so they are no request to
  // change it. priorityArg follows the same rule.
  return s && !s->empty() ? store::parseTaskStatus(*s) : std::nullopt;
}

std::optional<store::TaskPriority> priorityArg(const Json& args) {
  auto s = optionalStringArg(args, "priority");
  return s && !s->empty() ? store::parseTaskPriority(*s) : std::nullopt;
}

}  // namespace

// With a project id, lists that project's tasks, and an unknown id is an error. An absent or empty
// id lists the tasks of every project in store order; each summary carries its project's id, which
// update_task and delete_task need.
Json listTasks(ToolContext& context, const Json& args) {
  const std::string zone = settingsZone(context.store);
  Json out = Json::array();
  const std::string projectId = stringArg(args, "projectId");
  if (!projectId.empty()) {
    const store::Project& p = lookupProject(context.store, projectId);
    for (const store::Task& t : p.tasks) out.push_back(taskSummary(t, p.id, zone));
    return out;
  }
  for (const store::Project& p : context.store.state().projects) {
    for (const store::Task& t : p.tasks) out.push_back(taskSummary(t, p.id, zone));
  }
  return out;
}

// Writes the task in two places under shared ids: a highlighted paragraph at the end of the
// document and a record in the project. Status, priority and due date follow as a patch, so an
// invalid due date is reported when the paragraph and the record already exist.
Json createTask(ToolContext& context, const Json& args) {
  store::ProjectStore& store = context.store;
  const store::Project& project = lookupProject(store, stringArg(args, "projectId"));
  // Copied because `project` refers into the store, which changes below; the reference is not used
  // after this.
  const std::string projectId = project.id;
  const std::string text = stringArg(args, "text");
  // A document never holds an empty text node; the editor would refuse to load it.
  if (text.empty()) throw ToolError("field text must not be empty");

  const std::string taskId = store::newId();
  const std::string markId = store::newId();
  // The mark carries both ids, and addTask receives the same pair; this is what ties the highlight
  // to its record.
  Json highlight = documents::makeMark("taskHighlight", Json{{"taskId", taskId}, {"markId", markId}});
  Json node = documents::makeText(text, Json::array({highlight}));
  const Json* content = store.contentOf(projectId);
  // Raised before the first change, so this failure leaves neither a paragraph nor a record
  // behind.
  if (!content) throw ToolError("failed to read the project's document");
  store.updateProjectContent(projectId, documents::appendParagraph(*content, Json::array({node})));
  store.addTask(projectId, taskId, text, markId);
  // Before the details can fail: an open editor that missed the new paragraph
  // would write its older document back with its next save. After addTask, so
  // the reloaded highlight already has its task and is not stripped as an orphan.
  refreshOpenEditor(store, projectId);

  store::TaskPatch details;
  details.status = statusArg(args);
  details.priority = priorityArg(args);
  if (auto due = args.find("dueDate"); due != args.end()) addDueDate(details, *due, settingsZone(store));
  // With no details given, the store is spared an update that would change nothing.
  if (!details.empty()) store.updateTaskDetails(projectId, taskId, details);

  // Fetched afresh, so the summary shows the record with the patch applied.
  const store::Project& after = lookupProject(store, projectId);
  return taskSummary(lookupTask(after, taskId), projectId, settingsZone(store));
}

// Builds the whole patch before touching the store, so an invalid due date raises its error with
// the task unchanged, unlike in createTask.
Json updateTask(ToolContext& context, const Json& args) {
  store::ProjectStore& store = context.store;
  const store::Project& project = lookupProject(store, stringArg(args, "projectId"));
  const std::string projectId = project.id;
  const std::string taskId = lookupTask(project, stringArg(args, "taskId")).id;

  store::TaskPatch patch;
  // Absent or null text leaves this member empty, whereas an empty string is passed on as a value.
  patch.text = optionalStringArg(args, "text");
  patch.status = statusArg(args);
  patch.priority = priorityArg(args);
  if (auto due = args.find("dueDate"); due != args.end()) addDueDate(patch, *due, settingsZone(store));
  store.updateTaskDetails(projectId, taskId, patch);

  const store::Project& after = lookupProject(store, projectId);
  return taskSummary(lookupTask(after, taskId), projectId, settingsZone(store));
}

Json deleteTask(ToolContext& context, const Json& args) {
  const store::Project& project = lookupProject(context.store, stringArg(args, "projectId"));
  const std::string projectId = project.id;
  // The task is searched for in this project only, so the id of a task in another project gives
  // "task not found". The copy keeps the id for the receipt after the record is deleted.
  const std::string taskId = lookupTask(project, stringArg(args, "taskId")).id;
  context.store.deleteTask(projectId, taskId);
  return deletionReceipt(taskId);
}

}  // namespace velmora::ai
