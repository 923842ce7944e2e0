// Urgency buckets over tasks whose date-only due dates were stored as the end
// of their day in the user's zone.
#include "app/views/decompose_buckets.h"

#include <gtest/gtest.h>

#include "app/shell/time_zoned.h"

namespace velmora::views {
namespace {

constexpr int64_t kHour = 60 * 60 * 1000;
constexpr const char* kZone = "Europe/Moscow";

// Months count from zero, so 2 is March. The result is dereferenced unchecked, so pass only real
// dates.
int64_t endOfDay(int year, int month0, int day) { return *shell::endOfDayInZone(year, month0, day, kZone); }
int64_t at(int year, int month0, int day, int hour, int minute) {
  return *shell::zonedInstant(year, month0, day, hour, minute, 0, 0, kZone);
}

// Refs point into `projects`, so buckets are read while the fixture lives.
struct Fixture {
  std::vector<store::Project> projects{store::Project{.id = "p", .name = "P"}};
  Buckets at(int64_t now) const { return decomposeBuckets(allTasks(projects), now); }
  void add(const std::string& id, std::optional<int64_t> due, store::TaskStatus status = store::TaskStatus::kNotStarted) {
    store::Task t;
    t.id = id;
    t.dueDate = due;
    t.status = status;
    // May reallocate the task list, which invalidates refs from an earlier at(); add all tasks
    // before reading buckets.
    projects[0].tasks.push_back(t);
  }
  std::vector<std::string> ids(const std::vector<TaskRef>& refs) const {
    std::vector<std::string> out;
    for (const TaskRef& r : refs) out.push_back(r.task->id);
    return out;
  }
};

using Ids = std::vector<std::string>;

TEST(DecomposeBuckets, SortsByInstantAndSkipsDoneAndUndated) {
  // 10:00 on 14 March in Moscow.
  const int64_t now = at(2026, 2, 14, 10, 0);
  Fixture f;
  f.add("tomorrow", endOfDay(2026, 2, 15));
  f.add("yesterday", endOfDay(2026, 2, 13));
  f.add("done-overdue", endOfDay(2026, 2, 10), store::TaskStatus::kDone);
  f.add("no-due", std::nullopt);
  f.add("today", endOfDay(2026, 2, 14));
  f.add("last-week", endOfDay(2026, 2, 7));
  f.add("in-progress-late", at(2026, 2, 14, 9, 0), store::TaskStatus::kInProgress);
  f.add("next-week", endOfDay(2026, 2, 21));
  const Buckets b = f.at(now);
  // Ordered by due instant, not by insertion: the 7th, the 13th, then 09:00 today. An in-progress
  // task counts as overdue like one not started.
  EXPECT_EQ(f.ids(b.overdue), (Ids{"last-week", "yesterday", "in-progress-late"}));
  // The window runs to 10:00 on the 16th. "tomorrow" ends about 38 hours after now and fits;
  // "next-week" lies beyond it and lands in neither list.
  EXPECT_EQ(f.ids(b.soon), (Ids{"today", "tomorrow"}));
}

// The first case is 23:59 plus one minute, midnight starting the 15th, so 48 hours reach midnight
// starting the 17th and the due instant falls 1 ms inside. From 08:00 on the 14th the window ends
// at 08:00 on the 16th, almost 16 hours too early.
TEST(DecomposeBuckets, DayAfterTomorrowDependsOnTheHour) {
  // A date-only task due on 16 March ends at 23:59:59.999 Moscow time.
  Fixture f;
  f.add("16th", endOfDay(2026, 2, 16));
  struct Case {
    const char* name;
    int64_t now;
    Ids soon;
  } cases[] = {
      {"late on the 14th: within 48 h", at(2026, 2, 14, 23, 59) + 60 * 1000, {"16th"}},
      {"early on the 14th: not yet", at(2026, 2, 14, 8, 0), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.ids(f.at(c.now).soon), c.soon) << c.name;
  }
}

// A task due exactly now is still soon, and becomes overdue 1 ms later. At the far end, 48 hours
// is kept and one more millisecond drops the task from both lists.
TEST(DecomposeBuckets, BoundariesAreInclusiveOfFortyEightHoursAndExclusiveOfNow) {
  const int64_t now = at(2026, 2, 14, 10, 0);
  Fixture f;
  f.add("exactly-48h", now + kSoonWindowMs);
  f.add("48h-and-1ms", now + kSoonWindowMs + 1);
  f.add("due-now", now);
  f.add("1ms-ago", now - 1);
  const Buckets b = f.at(now);
  EXPECT_EQ(f.ids(b.overdue), (Ids{"1ms-ago"}));
  EXPECT_EQ(f.ids(b.soon), (Ids{"due-now", "exactly-48h"}));
}

// "a2" is added before "a1" so that a tie broken by id would fail the test.
TEST(DecomposeBuckets, EqualInstantsKeepProjectAndTaskOrder) {
  const int64_t now = at(2026, 2, 14, 10, 0);
  const int64_t due = now + 2 * kHour;
  Fixture f;
  f.add("a2", due);
  f.add("a1", due);
  f.projects.push_back(store::Project{.id = "b", .name = "B"});
  // One millisecond earlier is enough to put a task of the second project first: the instant is
  // compared before the project order.
  f.projects[1].tasks.push_back(store::Task{.id = "b-earlier", .dueDate = due - 1});
  f.projects[1].tasks.push_back(store::Task{.id = "b1", .dueDate = due});
  EXPECT_EQ(f.ids(f.at(now).soon), (Ids{"b-earlier", "a2", "a1", "b1"}));
}

}  // namespace
}  // namespace velmora::views
