/*
 * Shapes store records into the JSON that tools return. Missing optional values are written as
 * null and not left out, so the members of a summary do not vary from record to record.
 */
#include "app/ai/tool_results.h"

#include "app/ai/due_date.h"
#include "app/records/enums.h"

namespace velmora::ai {

namespace {

Json optionalString(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

Json projectSummary(const store::Project& project) {
  Json out = Json::object();
  out["id"] = project.id;
  out["name"] = project.name;
  out["folderId"] = optionalString(project.folderId);
  // The kind is derived from the whole project by effectiveKind().
  out["kind"] = store::toString(store::effectiveKind(project));
  out["taskCount"] = project.tasks.size();
  out["createdAt"] = project.createdAt;
  out["updatedAt"] = project.updatedAt;
  return out;
}

Json taskSummary(const store::Task& task, std::string_view projectId, std::string_view zone) {
  Json out = Json::object();
  out["id"] = task.id;
  // Comes from the caller, which is already walking or holding the project.
  out["projectId"] = projectId;
  out["text"] = task.text;
  out["status"] = store::toString(task.status);
  out["priority"] = store::toString(task.priority);
  // The zone matters only for a due date without a time; completedAt is always UTC.
  out["dueDate"] = dueDateOut(task, zone);
  out["completedAt"] = task.completedAt ? Json(isoUtc(*task.completedAt)) : Json(nullptr);
  return out;
}

Json folderResult(const store::Folder& folder) {
  Json out = Json::object();
  out["id"] = folder.id;
  out["name"] = folder.name;
  out["parentId"] = optionalString(folder.parentId);
  return out;
}

// Takes only the id, since the record is gone by the time the receipt is written.
Json deletionReceipt(std::string_view id) {
  Json out = Json::object();
  out["id"] = id;
  out["deleted"] = true;
  return out;
}

}  // namespace velmora::ai
