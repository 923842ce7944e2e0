/*
 * Flattens projects into task refs and sorts the open, dated ones into two lists by due instant.
 * The refs point into the caller's vector, so changing it invalidates them.
 */
#include "app/views/decompose_buckets.h"

#include <algorithm>

namespace velmora::views {

Buckets decomposeBuckets(const std::vector<TaskRef>& tasks, int64_t nowMs) {
  Buckets out;
  for (const TaskRef& ref : tasks) {
    if (ref.task->isDone() || !ref.task->dueDate) continue;
    const int64_t due = *ref.task->dueDate;
    if (due < nowMs) {
      // Due exactly at nowMs counts as soon; 172,800,000 ms later is still soon, and one more
      // falls in neither list.
      out.overdue.push_back(ref);
    } else if (due - nowMs <= kSoonWindowMs) {
      out.soon.push_back(ref);
    }
  }
  auto byDue = [](const TaskRef& a, const TaskRef& b) { return *a.task->dueDate < *b.task->dueDate; };
  std::stable_sort(out.overdue.begin(), out.overdue.end(), byDue);
  std::stable_sort(out.soon.begin(), out.soon.end(), byDue);
  return out;
}

std::vector<TaskRef> allTasks(const std::vector<store::Project>& projects) {
  std::vector<TaskRef> out;
  for (const store::Project& project : projects) {
    for (const store::Task& task : project.tasks) out.push_back({&project, &task});
  }
  return out;
}

}  // namespace velmora::views
