// New tasks and applyTaskPatch: completion stamps follow status changes, and an
// absent patch field differs from a null one.
#include <gtest/gtest.h>

#include "app/records/records.h"

namespace velmora::store {
namespace {

// Differs from kNow so that a stamp taken from the patch time cannot be mistaken for the creation
// time.
constexpr int64_t kCreated = 1000;
constexpr int64_t kNow = 5000;

TEST(RecordsTaskTest, NewTaskDefaults) {
  // The creation time also fills updatedAt, while completedAt stays empty because the task starts
  // as not started.
  Task t = newTask("t1", "m1", "Write intro", kCreated);
  EXPECT_EQ(t.id, "t1");
  EXPECT_EQ(t.markId, "m1");
  EXPECT_EQ(t.text, "Write intro");
  EXPECT_EQ(t.status, TaskStatus::kNotStarted);
  EXPECT_EQ(t.priority, TaskPriority::kMedium);
  EXPECT_EQ(t.dueDate, std::nullopt);
  EXPECT_TRUE(t.dueHasTime.isAbsent());
  EXPECT_EQ(t.completedAt, std::nullopt);
  EXPECT_EQ(t.createdAt, kCreated);
  EXPECT_EQ(t.updatedAt, TriState<int64_t>(kCreated));
  EXPECT_TRUE(t.projectId.isAbsent());
  // Null and absent are written differently: dueDate and completedAt appear as null, while the
  // absent dueHasTime and projectId are left out altogether. The dump also pins the order of the
  // members.
  EXPECT_EQ(toJson(t).dump(),
            R"({"id":"t1","text":"Write intro","markId":"m1","status":"not_started","priority":"medium",)"
            R"("dueDate":null,"createdAt":1000,"completedAt":null,"updatedAt":1000})");
}

// Gives the task a due date and a due time flag, so that a patch which wrongly touches either one
// is noticed; newTask alone would leave both empty.
Task taskWith(TaskStatus status, std::optional<int64_t> completedAt) {
  Task t = newTask("t", "m", "x", kCreated);
  t.status = status;
  t.completedAt = completedAt;
  t.dueDate = 777;
  t.dueHasTime = true;
  return t;
}

// One transition: the task's status and completion before, the status in the patch (nullopt means
// the patch has none), and the completion expected afterwards.
struct StatusCase {
  const char* name;
  TaskStatus from;
  std::optional<int64_t> completedBefore;
  std::optional<TaskStatus> patchStatus;
  std::optional<int64_t> completedAfter;
};

// The value 1234 differs from both kCreated and kNow, so the done to done row proves that the old
// stamp is kept: a fresh stamp would give 5000.
const StatusCase kStatusCases[] = {
    {"not started -> done stamps now", TaskStatus::kNotStarted, std::nullopt, TaskStatus::kDone, kNow},
    {"in progress -> done stamps now", TaskStatus::kInProgress, std::nullopt, TaskStatus::kDone, kNow},
    {"done -> done keeps the first completion", TaskStatus::kDone, 1234, TaskStatus::kDone, 1234},
    {"done -> in progress clears", TaskStatus::kDone, 1234, TaskStatus::kInProgress, std::nullopt},
    {"done -> not started clears", TaskStatus::kDone, 1234, TaskStatus::kNotStarted, std::nullopt},
    {"not started -> in progress stays null", TaskStatus::kNotStarted, std::nullopt, TaskStatus::kInProgress,
     std::nullopt},
    {"no status in the patch leaves completion", TaskStatus::kDone, 1234, std::nullopt, 1234},
};

TEST(RecordsTaskTest, StatusChangesStampCompletion) {
  for (const auto& c : kStatusCases) {
    SCOPED_TRACE(c.name);
    TaskPatch patch;
    patch.status = c.patchStatus;
    Task next = applyTaskPatch(taskWith(c.from, c.completedBefore), patch, kNow);
    // Without a status in the patch, the task must keep the one it came with.
    EXPECT_EQ(next.status, c.patchStatus.value_or(c.from));
    EXPECT_EQ(next.completedAt, c.completedAfter);
    EXPECT_EQ(next.updatedAt, TriState<int64_t>(kNow));
    // The rule the patch code keeps: a task is done exactly when it has a completion time. It
    // holds here because the rows that start as done already carry 1234.
    EXPECT_EQ(next.isDone(), next.completedAt.has_value());
  }
}

TEST(RecordsTaskTest, PatchFieldsReplaceOnlyWhenPresent) {
  Task base = taskWith(TaskStatus::kNotStarted, std::nullopt);

  // The fields of a default patch are absent, so the due date of 777, the flag and the text come
  // through unchanged.
  TaskPatch empty;
  Task same = applyTaskPatch(base, empty, kNow);
  EXPECT_EQ(same.dueDate, 777);
  EXPECT_EQ(same.dueHasTime, TriState<bool>(true));
  EXPECT_EQ(same.text, "x");
  EXPECT_EQ(same.updatedAt, TriState<int64_t>(kNow));  // stamped even so

  TaskPatch clear;
  // Null is a value in a patch: it clears the due date, where an absent field would have kept 777.
  // In the task itself, the cleared date is an empty optional.
  clear.dueDate = nullptr;
  Task cleared = applyTaskPatch(base, clear, kNow);
  EXPECT_EQ(cleared.dueDate, std::nullopt);
  EXPECT_EQ(cleared.dueHasTime, TriState<bool>(true));  // untouched: absent in the patch

  TaskPatch set;
  set.dueDate = 999;
  set.dueHasTime = nullptr;
  set.text = "y";
  set.priority = TaskPriority::kHigh;
  Task changed = applyTaskPatch(base, set, kNow);
  EXPECT_EQ(changed.dueDate, 999);
  // The null is stored as null and not turned into false or absent; hasDueTime reads it as no
  // time.
  EXPECT_TRUE(changed.dueHasTime.isNull());
  EXPECT_FALSE(changed.hasDueTime());
  EXPECT_EQ(changed.text, "y");
  EXPECT_EQ(changed.priority, TaskPriority::kHigh);
  // The id and creation time belong to the task, and a patch that replaces other fields must carry
  // them over.
  EXPECT_EQ(changed.id, base.id);
  EXPECT_EQ(changed.createdAt, base.createdAt);
}

TEST(RecordsTaskTest, PatchFromJsonKeepsAbsentAndNullApart) {
  // The three outcomes side by side: dueDate is present as null, dueHasTime is missing and so
  // absent, and the unknown member is ignored without an error.
  auto p = taskPatchFromJson(Json::parse(R"({"dueDate":null,"status":"done","other":1})"));
  ASSERT_TRUE(p.ok()) << p.message();
  EXPECT_TRUE(p.value().dueDate.isNull());
  EXPECT_TRUE(p.value().dueHasTime.isAbsent());
  EXPECT_EQ(p.value().status, TaskStatus::kDone);
  EXPECT_FALSE(p.value().text.has_value());
  // Writing the patch back keeps the null due date and still omits the absent fields, so the
  // difference survives a round trip. The unknown member is dropped, and the order is that of
  // toJson, not of the input.
  EXPECT_EQ(toJson(p.value()).dump(), R"({"status":"done","dueDate":null})");

  auto e = taskPatchFromJson(Json::object());
  ASSERT_TRUE(e.ok());
  // An object with no members is a valid patch that changes no field, not an error.
  EXPECT_TRUE(e.value().empty());
}

TEST(RecordsTaskTest, PatchFromJsonRejectsWrongTypes) {
  struct Case {
    const char* patch;
    const char* error;
  };
  // Null is refused for markId, which cannot be cleared, while the messages for dueDate and
  // dueHasTime name null as allowed. A date must be a number, so a date string is an error too.
  const Case cases[] = {
      {R"([])", "patch must be an object"},
      {R"({"text":5})", "patch.text must be a string"},
      {R"({"markId":null})", "patch.markId must be a string"},
      {R"({"status":"finished"})", "patch.status must be one of not_started, in_progress, done"},
      {R"({"priority":"urgent"})", "patch.priority must be one of low, medium, high"},
      {R"({"dueDate":"2026-03-14"})", "patch.dueDate must be a number or null"},
      {R"({"dueHasTime":"yes"})", "patch.dueHasTime must be a boolean or null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.patch);
    auto p = taskPatchFromJson(Json::parse(c.patch));
    // The message is read only after a failure is certain. A case that passes by mistake ends the
    // test here, so the cases after it are not run.
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.message(), c.error);
  }
}

}  // namespace
}  // namespace velmora::store
