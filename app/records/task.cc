/*
 * Builds tasks, applies patches to them, and converts both tasks and patches to and from JSON.
 * Stored rows are read leniently, with a fallback and an optional warning for each bad member,
 * while patches from command arguments are rejected at the first wrong one. A parsed patch goes to
 * `applyTaskPatch`, which returns a changed copy and keeps the completion time in step with the
 * status. The functions share no state, and the current time is passed in by the caller. Absent,
 * null and set are kept apart where a member allows all three, so that writing a record back does
 * not invent members.
 */
#include "app/records/task.h"

#include <utility>

#include "app/records/record_json.h"
#include "app/records/settings.h"

namespace velmora::store {

using detail::describe;
using detail::warn;

// `createdAt` and `updatedAt` take the same reading, so they are equal until the first patch.
// `projectId` stays absent and is therefore not written by `toJson`.
Task newTask(std::string id, std::string markId, std::string text, int64_t nowMs) {
  Task t;
  t.id = std::move(id);
  t.markId = std::move(markId);
  t.text = std::move(text);
  t.createdAt = nowMs;
  t.updatedAt = nowMs;
  return t;
}

Task applyTaskPatch(const Task& task, const TaskPatch& patch, int64_t nowMs) {
  Task next = task;
  if (patch.text) next.text = *patch.text;
  if (patch.markId) next.markId = *patch.markId;
  if (patch.priority) next.priority = *patch.priority;
  // The patch has three states but the task's due date only two: an absent value is skipped here,
  // and a null becomes nullopt. Clearing the date does not touch `dueHasTime`; a patch has to
  // carry that itself.
  if (patch.dueDate.isPresent()) next.dueDate = patch.dueDate.asOptional();
  if (patch.dueHasTime.isPresent()) next.dueHasTime = patch.dueHasTime;
  if (patch.status) {
    next.status = *patch.status;
    // Repeating the current status keeps the first completion time.
    if (*patch.status != task.status) {
      // For a task done at 1000, a patch to in_progress at 2000 clears the stamp, and a patch back
      // to done at 3000 sets it to 3000. The comparison uses `task`, since `next.status` has
      // already been overwritten.
      next.completedAt = *patch.status == TaskStatus::kDone ? std::optional<int64_t>(nowMs) : std::nullopt;
    }
  }
  // Stamped even when the patch is empty or repeats the current values.
  next.updatedAt = nowMs;
  return next;
}

// Needs only a string id; from there each member is read on its own, so a bad value never discards
// the rest of the row.
Result<Task> taskFromJson(const Json& j, ReadWarnings* warnings) {
  if (!j.is_object()) return Result<Task>::Error("task row is not an object");
  auto idIt = j.find("id");
  if (idIt == j.end() || !idIt->is_string()) return Result<Task>::Error("task row has no string id");

  Task t;
  t.id = idIt->get<std::string>();
  // Refers to the id inside `t` for use in the warnings, so `t.id` must not be changed further
  // down.
  const std::string& id = t.id;
  auto stringOr = [&](const char* key) -> std::string {
    auto it = j.find(key);
    // A missing member gives the same "" as a wrong-typed one, but without a warning.
    if (it == j.end()) return "";
    if (it->is_string()) return it->get<std::string>();
    warn(warnings, "task", id, std::string(key) + " " + describe(*it) + " is not a string; read as \"\"");
    return "";
  };
  t.text = stringOr("text");
  t.markId = stringOr("markId");

  if (auto it = j.find("status"); it != j.end()) {
    auto s = it->is_string() ? parseTaskStatus(it->get_ref<const std::string&>()) : std::nullopt;
    if (s) {
      t.status = *s;
    } else {
      // Nothing is assigned here: the fallback is the default that `t.status` already holds.
      // Priority below works the same way.
      warn(warnings, "task", id, "status " + describe(*it) + " is not a status; read as not_started");
    }
  }
  if (auto it = j.find("priority"); it != j.end()) {
    auto p = it->is_string() ? parseTaskPriority(it->get_ref<const std::string&>()) : std::nullopt;
    if (p) {
      t.priority = *p;
    } else {
      warn(warnings, "task", id, "priority " + describe(*it) + " is not a priority; read as medium");
    }
  }
  if (auto it = j.find("dueDate"); it != j.end() && !it->is_null()) {
    t.dueDate = detail::instantOf(*it);
    if (!t.dueDate) warn(warnings, "task", id, "dueDate " + describe(*it) + " is not an instant; read as null");
  }
  if (auto it = j.find("dueHasTime"); it != j.end()) {
    if (it->is_null()) {
      // An explicit null is kept apart from a missing member so that `toJson` writes it back as
      // null.
      t.dueHasTime = nullptr;
    } else {
      if (!it->is_boolean()) warn(warnings, "task", id, "dueHasTime " + describe(*it) + " read by its truth");
      // Other types follow JavaScript truth: 1 gives true, 0 and "" give false, and the string
      // "no" gives true.
      t.dueHasTime = jsTruthy(*it);
    }
  }
  if (auto it = j.find("createdAt"); it != j.end()) {
    if (auto at = detail::instantOf(*it)) {
      t.createdAt = *at;
    } else {
      warn(warnings, "task", id, "createdAt " + describe(*it) + " is not an instant; read as 0");
    }
  }
  // Read as stored, without comparing it with `status`; a row that disagrees with itself is not
  // corrected here.
  if (auto it = j.find("completedAt"); it != j.end() && !it->is_null()) {
    t.completedAt = detail::instantOf(*it);
    if (!t.completedAt) {
      warn(warnings, "task", id, "completedAt " + describe(*it) + " is not an instant; read as null");
    }
  }
  t.updatedAt = detail::readTriInstant(j, "updatedAt", "task", id, warnings);
  t.projectId = detail::readTriString(j, "projectId", "task", id, warnings);
  // Must list each member read above. A new field missing from it would also land in `extra_` and
  // be passed to `appendExtras` on writing.
  t.extra_ = detail::extrasOf(j, {"id", "text", "markId", "status", "priority", "dueDate", "dueHasTime", "createdAt",
                                  "completedAt", "updatedAt", "projectId"});
  return t;
}

Json toJson(const Task& t) {
  Json out = Json::object();
  // Room first: a growing ordered object copies its members (const keys).
  out.get_ref<Json::object_t&>().reserve(11 + t.extra_.size());
  // The insertion order from here on is the stored member order. The 11 in the reserve above
  // counts these known members, so it should grow with them.
  out["id"] = t.id;
  out["text"] = t.text;
  out["markId"] = t.markId;
  out["status"] = toString(t.status);
  out["priority"] = toString(t.priority);
  out["dueDate"] = detail::nullableInstant(t.dueDate);
  // An absent value meets neither condition and writes no member; null and a set value each meet
  // exactly one.
  if (t.dueHasTime.isNull()) out["dueHasTime"] = nullptr;
  if (t.dueHasTime.hasValue()) out["dueHasTime"] = t.dueHasTime.value();
  out["createdAt"] = t.createdAt;
  out["completedAt"] = detail::nullableInstant(t.completedAt);
  detail::putTriInstant(out, "updatedAt", t.updatedAt);
  detail::putTriString(out, "projectId", t.projectId);
  detail::appendExtras(out, t.extra_);
  return out;
}

// Stops at the first wrong member, so the message names one problem even if there are several. An
// empty object is valid and gives a patch for which `empty()` is true.
Result<TaskPatch> taskPatchFromJson(const Json& j) {
  if (!j.is_object()) return Result<TaskPatch>::Error("patch must be an object");
  TaskPatch p;
  auto error = [](std::string message) { return Result<TaskPatch>::Error("patch." + std::move(message)); };
  for (const char* key : {"text", "markId"}) {
    auto it = j.find(key);
    if (it == j.end()) continue;
    if (!it->is_string()) return error(std::string(key) + " must be a string");
    (std::string_view(key) == "text" ? p.text : p.markId) = it->get<std::string>();
  }
  if (auto it = j.find("status"); it != j.end()) {
    // Null is refused here and for priority, because a task always has both; only the two due
    // members can be null.
    auto s = it->is_string() ? parseTaskStatus(it->get_ref<const std::string&>()) : std::nullopt;
    if (!s) return error("status must be one of not_started, in_progress, done");
    p.status = s;
  }
  if (auto it = j.find("priority"); it != j.end()) {
    auto pr = it->is_string() ? parseTaskPriority(it->get_ref<const std::string&>()) : std::nullopt;
    if (!pr) return error("priority must be one of low, medium, high");
    p.priority = pr;
  }
  if (auto it = j.find("dueDate"); it != j.end()) {
    if (it->is_null()) {
      // Null is stored as a present value, which `applyTaskPatch` takes as "clear the date"; a
      // missing member leaves the date alone.
      p.dueDate = nullptr;
    } else if (auto at = detail::instantOf(*it)) {
      p.dueDate = *at;
    } else {
      return error("dueDate must be a number or null");
    }
  }
  if (auto it = j.find("dueHasTime"); it != j.end()) {
    if (it->is_null()) {
      p.dueHasTime = nullptr;
    } else if (it->is_boolean()) {
      p.dueHasTime = it->get<bool>();
    } else {
      return error("dueHasTime must be a boolean or null");
    }
  }
  return p;
}

// Writes only what the patch carries, so `taskPatchFromJson` can tell "clear" from "leave alone"
// again: a cleared date gives {"dueDate": null}, an untouched one gives {}.
Json toJson(const TaskPatch& p) {
  Json out = Json::object();
  if (p.text) out["text"] = *p.text;
  if (p.markId) out["markId"] = *p.markId;
  if (p.status) out["status"] = toString(*p.status);
  if (p.priority) out["priority"] = toString(*p.priority);
  detail::putTriInstant(out, "dueDate", p.dueDate);
  if (p.dueHasTime.isNull()) out["dueHasTime"] = nullptr;
  if (p.dueHasTime.hasValue()) out["dueHasTime"] = p.dueHasTime.value();
  return out;
}

}  // namespace velmora::store
