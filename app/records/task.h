// Task: one highlighted span of a project's document with its status,
// priority, due date and completion stamp.
//
// JSON form (stored task rows, backup `tasks`, the record of a sync row): the
// members below in this order, then every unknown member kept from reading
// (`extra_`) in its original order. TriState fields are written only when
// present; std::optional fields are always written (nullopt as null).
//
// Reading (taskFromJson) is lenient; only a non-object or a missing / non-string
// `id` is an error. Everything else falls back:
//   text, markId        non-string -> ""
//   status              unknown -> not_started;   priority unknown -> medium
//   dueDate             number -> value; anything else -> null
//   dueHasTime          absent / null kept; bool kept; other -> by JS truth
//   createdAt           number -> value (fractions truncated); else 0
//   completedAt         number -> value; else null
//   updatedAt           absent / null kept; number kept; other -> absent
//   projectId           absent / null kept; string kept; other -> absent
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/core/json.h"
#include "app/core/status.h"
#include "app/records/enums.h"
#include "app/records/read_warnings.h"
#include "app/records/tri_state.h"

namespace velmora::store {

struct Task {
  std::string id;
  std::string text;    // the highlighted text, trimmed
  std::string markId;  // id of the highlight occurrence
  TaskStatus status = kDefaultTaskStatus;
  TaskPriority priority = kDefaultTaskPriority;
  std::optional<int64_t> dueDate;  // nullopt: no due date
  TriState<bool> dueHasTime;       // absent or false: date-only (due at 23:59:59.999 of its day)
  int64_t createdAt = 0;
  std::optional<int64_t> completedAt;  // set exactly while status is done
  TriState<int64_t> updatedAt;         // absent on old rows and demo tasks
  TriState<std::string> projectId;     // stored rows only; absent in memory
  velmora::Json extra_ = velmora::Json::object();  // unknown members, in order

  // True when the due date carries a time of day (dueHasTime is true).
  bool hasDueTime() const { return dueHasTime.valueOr(false); }
  bool isDone() const { return status == TaskStatus::kDone; }

  bool operator==(const Task&) const = default;
};

// A partial Task: what applyTaskPatch and the task actions take. Absent fields
// leave the task alone; a null dueDate clears the due date; a null dueHasTime
// stores null (which reads as false).
struct TaskPatch {
  std::optional<std::string> text;
  std::optional<std::string> markId;
  std::optional<TaskStatus> status;
  std::optional<TaskPriority> priority;
  TriState<int64_t> dueDate;
  TriState<bool> dueHasTime;

  bool empty() const {
    return !text && !markId && !status && !priority && dueDate.isAbsent() && dueHasTime.isAbsent();
  }
  bool operator==(const TaskPatch&) const = default;
};

// A new task: status not_started, priority medium, no due date (and no
// dueHasTime member), completedAt null, createdAt = updatedAt = nowMs.
Task newTask(std::string id, std::string markId, std::string text, int64_t nowMs);

// Every field present in the patch replaces the old value; updatedAt becomes
// nowMs. If the patch has a status that differs from the task's, completedAt
// becomes nowMs when the new status is done and null otherwise; a patch that
// repeats the current status leaves completedAt alone.
Task applyTaskPatch(const Task& task, const TaskPatch& patch, int64_t nowMs);

Result<Task> taskFromJson(const velmora::Json& j, ReadWarnings* warnings = nullptr);
velmora::Json toJson(const Task& task);

// Strict (command arguments): members must have the right type — text and
// markId strings, status and priority known values, dueDate a number or null,
// dueHasTime a boolean or null. Unknown members are ignored. A wrong type is
// an error naming the member.
Result<TaskPatch> taskPatchFromJson(const velmora::Json& j);
velmora::Json toJson(const TaskPatch& patch);

}  // namespace velmora::store
