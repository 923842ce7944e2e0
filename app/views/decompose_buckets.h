// Urgency buckets: the open tasks that are overdue or due within the next 48
// hours, shared by the decomposition view and the sidebar's count. Compared
// by instant, not by calendar day: a date-only due date is already the last
// millisecond of its day in the user's zone, so the zone is in the stored
// value.
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/project.h"

namespace velmora::views {

inline constexpr int64_t kSoonWindowMs = 48LL * 60 * 60 * 1000;

// One task with the project that holds it. REQUIRES: both outlive the ref.
struct TaskRef {
  const store::Project* project = nullptr;
  const store::Task* task = nullptr;
};

struct Buckets {
  std::vector<TaskRef> overdue;  // due before now
  std::vector<TaskRef> soon;     // due now or within kSoonWindowMs, boundary included
};

// Done tasks and tasks without a due date are skipped. Each list is ordered by
// due instant; equal instants keep their input order.
Buckets decomposeBuckets(const std::vector<TaskRef>& tasks, int64_t nowMs);

// Every task of the given projects, in project order and then task order.
std::vector<TaskRef> allTasks(const std::vector<store::Project>& projects);

}  // namespace velmora::views
