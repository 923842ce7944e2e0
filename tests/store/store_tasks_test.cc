// Task actions, each checked in memory and in the database after a restart.
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// Runs the store's task actions through StoreHarness on a real database file, starting from a
// hydrated store with two empty projects, a and b. An action changes the in-memory state at once,
// and the tests read it through live() and doc(). The file is checked either through storedTask(),
// which makes a second load beside the open store, or through h.restart(), which flushes, closes,
// reopens and hydrates again. Time stands still unless a test moves the virtual clock, so
// timestamps can be compared exactly.
class StoreTasksTest : public ::testing::Test {
 protected:
  // Order matters: h takes dir.path() in its initializer, and members are destroyed in reverse, so
  // the harness flushes and closes the database before the directory object goes.
  TempDir dir;
  StoreHarness h{dir.path()};
  std::string a, b;

  void SetUp() override {
    h.hydrate();
    a = h.store().addProject("A");
    b = h.store().addProject("B");
  }
  // The id must belong to a live project, because the lookup result is dereferenced unchecked; a
  // trashed or unknown id gives a null pointer here. The reference points into the store's state,
  // so fetch it again after an action.
  const Project& live(const std::string& id) { return *findIn(h.state().projects, id); }
  // The document as the store hands it out; valid until the next store call.
  const Json& doc(const std::string& id) { return *h.store().contentOf(id); }
  // Settles the loop, loads the file afresh and copies the task out, since the loaded data dies
  // with this call. A project missing from the live list and a missing task both give nullopt.
  std::optional<Task> storedTask(const std::string& projectId, const std::string& taskId) {
    LoadedData stored = h.stored();
    const Project* p = findIn(stored.projects, projectId);
    const Task* t = p ? p->findTask(taskId) : nullptr;
    return t ? std::optional<Task>(*t) : std::nullopt;
  }
};

TEST_F(StoreTasksTest, ToggleMakesAnyOpenTaskDoneAndADoneTaskNotStarted) {
  h.store().addTask(a, "t1", "Write it", "m1");
  // Starting from in progress rather than not started shows that the toggle looks at done or not
  // done, not at one particular open status.
  h.store().updateTaskDetails(a, "t1", TaskPatch{.status = TaskStatus::kInProgress});
  // Moves the clock from 1768478400000 to 1768478401000, so the completion time differs from the
  // creation time. Unlike h.advance(), this does not run the loop.
  h.clock().advance(1000);
  h.store().toggleTask(a, "t1");
  const int64_t doneAt = h.clock().nowMs();
  EXPECT_EQ(live(a).findTask("t1")->status, TaskStatus::kDone);
  EXPECT_EQ(live(a).findTask("t1")->completedAt, doneAt);
  EXPECT_EQ(live(a).updatedAt, doneAt);
  // The clock has not moved since the toggle, so the task reaches the file without waiting for the
  // debounce that documents go through.
  EXPECT_EQ(storedTask(a, "t1")->completedAt, doneAt);

  // The earlier in-progress status is not remembered: a done task goes back to not started and
  // loses its completion time.
  h.store().toggleTask(a, "t1");
  EXPECT_EQ(live(a).findTask("t1")->status, TaskStatus::kNotStarted);
  EXPECT_FALSE(live(a).findTask("t1")->completedAt.has_value());
  h.restart();
  EXPECT_EQ(live(a).findTask("t1")->status, TaskStatus::kNotStarted);
  EXPECT_FALSE(live(a).findTask("t1")->completedAt.has_value());
}

TEST_F(StoreTasksTest, SetTimezoneReanchorsDateOnlyAndTimedDueDates) {
  // The old zone has to be in place before the due dates, because re-anchoring reads the local day
  // and hour in the old zone and finds the same ones in the new zone.
  h.store().setTimezone("Europe/Moscow");
  h.store().addTask(a, "day", "Date only", "m1");
  h.store().addTask(a, "timed", "Timed", "m2");
  h.store().addTask(b, "none", "No due date", "m3");
  const int64_t endOf14MarMoscow = 1773521999999;  // 2026-03-14T20:59:59.999Z
  const int64_t nineOn14MarMoscow = 1773468000000;  // 2026-03-14T06:00:00Z = 09:00 MSK
  // Without dueHasTime the date stands for a whole day, held as that day's last millisecond in the
  // current zone.
  h.store().updateTaskDetails(a, "day", TaskPatch{.dueDate = endOf14MarMoscow});
  h.store().updateTaskDetails(a, "timed", TaskPatch{.dueDate = nineOn14MarMoscow, .dueHasTime = true});
  h.settle();
  const auto stampBefore = live(a).findTask("day")->updatedAt;

  h.store().setTimezone("America/New_York");
  // 14 March 2026 is after the US switch to summer time (8 March): UTC-4.
  const int64_t endOf14MarNewYork = 1773547199999;  // 2026-03-15T03:59:59.999Z
  // Both due dates move by 25200000 ms, the seven hours between UTC+3 and UTC-4: 1773468000000 +
  // 25200000 = 1773493200000. The clock stands at 15 January, when New York is at UTC-5, so using
  // today's offset instead of the due day's would be an hour off.
  const int64_t nineOn14MarNewYork = 1773493200000;  // 2026-03-14T13:00:00Z
  EXPECT_EQ(live(a).findTask("day")->dueDate, endOf14MarNewYork);
  EXPECT_EQ(live(a).findTask("timed")->dueDate, nineOn14MarNewYork);
  EXPECT_EQ(live(a).findTask("day")->updatedAt, stampBefore);  // not stamped
  EXPECT_FALSE(live(b).findTask("none")->dueDate.has_value());

  h.restart();
  EXPECT_EQ(h.state().settings.timezone, "America/New_York");
  EXPECT_EQ(live(a).findTask("day")->dueDate, endOf14MarNewYork);
  EXPECT_EQ(live(a).findTask("timed")->dueDate, nineOn14MarNewYork);
}

TEST_F(StoreTasksTest, WinterDateOnlyDueDateMovesToTheSameDaysEndInNewYork) {
  h.store().setTimezone("Europe/Moscow");
  h.store().addTask(a, "t", "Winter", "m");
  h.store().updateTaskDetails(a, "t", TaskPatch{.dueDate = int64_t{1768510799999}});  // 2026-01-15T20:59:59.999Z
  // In January New York is at UTC-5, eight hours from Moscow: 1768510799999 + 28800000 =
  // 1768539599999. The March case moves by seven, so a fixed shift per pair of zones would fail
  // one of the two tests.
  h.store().setTimezone("America/New_York");
  EXPECT_EQ(live(a).findTask("t")->dueDate, int64_t{1768539599999});  // 2026-01-16T04:59:59.999Z
}

TEST_F(StoreTasksTest, MoveCutsTheHighlightedTextIntoTheTargetInOneTransaction) {
  h.store().addTask(a, "t1", "Ship it", "m1");
  h.store().addTask(a, "t2", "Stay", "m2");
  // Leaves a debounced write of this document queued, still holding the text that the move is
  // about to cut.
  h.store().updateProjectContent(a, docOf({{"Ship it", "t1", "m1"}, {"Stay", "t2", "m2"}}));
  // The move's transaction writes both documents; the queued older document
  // of `a` must not land after it.
  h.store().moveTaskToProject(a, "t1", b);
  EXPECT_FALSE(h.store().hasPendingWrite(a));
  EXPECT_EQ(idsOf(live(a).tasks), std::vector<std::string>{"t2"});
  EXPECT_EQ(idsOf(live(b).tasks), std::vector<std::string>{"t1"});
  // A string copy, because the reference from doc() does not outlive the next store call; it is
  // compared with the reloaded document after the restart.
  const std::string bDump = doc(b).dump();
  EXPECT_NE(bDump.find("Ship it"), std::string::npos);
  // The cut text arrives as the target's last block with its highlight intact, so the mark still
  // leads to task t1.
  EXPECT_EQ(doc(b)["content"].back()["content"][0]["marks"][0]["attrs"]["taskId"], "t1");
  EXPECT_EQ(doc(a).dump().find("Ship it"), std::string::npos);

  // Goes past the debounce twice over, so a stale write of a that was still scheduled would land
  // now and bring the cut text back before the reload.
  h.advance(kWriteDebounceMs * 2);
  h.restart();
  EXPECT_EQ(idsOf(live(a).tasks), std::vector<std::string>{"t2"});
  EXPECT_EQ(idsOf(live(b).tasks), std::vector<std::string>{"t1"});
  EXPECT_EQ(doc(a).dump().find("Ship it"), std::string::npos);
  EXPECT_EQ(doc(b).dump(), bDump);
}

TEST_F(StoreTasksTest, MoveWithoutAHighlightAppendsTheTaskTextAsOneHighlightedNode) {
  h.store().addTask(a, "t1", "Orphan record", "m1");
  // The document of a never mentions t1, so there is nothing to cut; the block is built from the
  // record's own text and mark id.
  h.store().moveTaskToProject(a, "t1", b);
  const Json& last = doc(b)["content"].back();
  EXPECT_EQ(last["type"], "paragraph");
  EXPECT_EQ(last["content"][0]["text"], "Orphan record");
  EXPECT_EQ(last["content"][0]["marks"][0]["attrs"]["markId"], "m1");
}

TEST_F(StoreTasksTest, RefusedMovesChangeNothingAndWriteNothing) {
  const std::string canvas = h.store().addProject("Board", ProjectKind::kCanvas);
  h.store().addTask(a, "t1", "Stay here", "m1");
  // The insert of t1 must be in the file before the triggers are installed, or it would be counted
  // as a write of the refused moves.
  h.settle();
  countWrites(databasePath(dir.path()), "tasks");
  // A full copy, not a reference, so it keeps the state from before the moves.
  const StoreState before = h.state();
  struct Case {
    std::string from, task, to, warning;
  };
  // A canvas target and an unknown task are logged once. For a move to the same project or to a
  // missing one the empty string means that no message is checked, just that nothing changes.
  for (const Case& c : std::vector<Case>{{a, "t1", canvas, "moveTaskToProject: cross-kind move blocked"},
                                         {a, "nope", b, "moveTaskToProject: task not found"},
                                         {a, "t1", a, ""},
                                         {a, "t1", "missing", ""}}) {
    h.store().moveTaskToProject(c.from, c.task, c.to);
    if (!c.warning.empty()) {
      EXPECT_EQ(h.logsContaining(c.warning), 1u) << c.warning;
    }
  }
  h.store().moveTaskRecordAndAppend(a, "t1", canvas, Json::array());
  EXPECT_EQ(h.logsContaining("moveTaskRecordAndAppend: cross-kind move blocked"), 1u);
  h.settle();
  EXPECT_EQ(h.state().projects, before.projects);
  EXPECT_EQ(writesOf(databasePath(dir.path()), "tasks"), 0);
}

TEST_F(StoreTasksTest, MoveTaskRecordAndAppendLeavesTheSourceDocumentAlone) {
  h.store().addTask(a, "t1", "Moved by the editor", "m1");
  const Json sourceDoc = docOf({{"already cut"}});
  h.store().updateProjectContent(a, sourceDoc);
  // Takes the inline nodes out of a one-paragraph document: the first block's content array,
  // without the paragraph around it.
  const Json fragment = docOf({{"Moved by the editor", "t1", "m1"}})["content"][0]["content"];
  h.store().moveTaskRecordAndAppend(a, "t1", b, fragment);
  // The caller has already edited the source document, so this action moves the record and appends
  // to the target but must not cut text from the source again.
  EXPECT_EQ(doc(a), sourceDoc);
  EXPECT_TRUE(live(a).tasks.empty());
  // The fragment becomes the whole content of one new block at the target's end.
  EXPECT_EQ(doc(b)["content"].back()["content"], fragment);
  h.restart();
  EXPECT_EQ(doc(a), sourceDoc);
  EXPECT_EQ(idsOf(live(b).tasks), std::vector<std::string>{"t1"});
  EXPECT_EQ(doc(b)["content"].back()["content"], fragment);
}

TEST_F(StoreTasksTest, ConvertTaskToProjectStripsTheHighlightAndOpensTheNewProject) {
  // The padding shows that the new project's name is the trimmed task text.
  h.store().addTask(a, "t1", "  Big idea  ", "m1");
  h.store().updateProjectContent(a, docOf({{"Big idea", "t1", "m1"}}));
  const auto created = h.store().convertTaskToProject(a, "t1");
  ASSERT_TRUE(created.has_value());
  EXPECT_EQ(h.state().settings.activeProjectId, *created);
  EXPECT_EQ(live(*created).name, "Big idea");
  EXPECT_TRUE(live(*created).kind.isAbsent());
  EXPECT_TRUE(live(a).tasks.empty());
  // Converting removes the mark but leaves the words in place, whereas a move cuts them out.
  EXPECT_EQ(doc(a), docOf({{"Big idea"}}));
  // The task went away with the first call, so a repeat returns nullopt and creates no second
  // project.
  EXPECT_EQ(h.store().convertTaskToProject(a, "t1"), std::nullopt);
  EXPECT_EQ(h.logsContaining("convertTaskToProject: task not found"), 1u);

  h.restart();
  EXPECT_EQ(h.state().projects.back().id, *created);
  EXPECT_EQ(h.state().settings.activeProjectId, *created);
  EXPECT_EQ(doc(a), docOf({{"Big idea"}}));
  EXPECT_TRUE(live(a).tasks.empty());
}

TEST_F(StoreTasksTest, DecomposeInsertsAfterTheParentsBlockAndSkipsBlankSubtasks) {
  h.store().addTask(a, "p", "Launch", "pm");
  h.store().updateProjectContent(a, docOf({{"Intro"}, {"Launch", "p", "pm"}, {"Outro"}}));
  // Three subtasks go in and the blank one is dropped, so the project ends with 1 + 2 = 3 tasks
  // and the list has two items. The document grows from three blocks to five, a heading and a
  // bullet list, which pushes Outro from index 2 to 4.
  h.store().decomposeTask(a, "p",
                          {{"Write copy", TaskPriority::kHigh, int64_t{kT0}, true},
                           {"   "},
                           {"Book venue", TaskPriority::kLow, std::nullopt, false}});
  const Project& p = live(a);
  ASSERT_EQ(p.tasks.size(), 3u);
  EXPECT_EQ(p.tasks[1].text, "Write copy");
  EXPECT_EQ(p.tasks[1].priority, TaskPriority::kHigh);
  EXPECT_EQ(p.tasks[1].dueHasTime, TriState<bool>(true));
  // This subtask came with no due date and false; the field ends up absent rather than stored as
  // false.
  EXPECT_TRUE(p.tasks[2].dueHasTime.isAbsent());
  const Json& blocks = doc(a)["content"];
  ASSERT_EQ(blocks.size(), 5u);
  EXPECT_EQ(blocks[2]["type"], "heading");
  EXPECT_EQ(blocks[2]["attrs"]["level"], 3);
  EXPECT_EQ(blocks[3]["type"], "bulletList");
  EXPECT_EQ(blocks[3]["content"].size(), 2u);
  EXPECT_EQ(blocks[4]["content"][0]["text"], "Outro");
  EXPECT_TRUE(h.store().hasPendingWrite(a));  // the document goes through the queue

  h.store().decomposeTask(a, "missing", {{"x"}});
  EXPECT_EQ(h.logsContaining("decomposeTask: parent task not found"), 1u);
  // Closing flushes the queued document, so tasks and blocks come back together although the
  // debounce never ran out.
  h.restart();
  EXPECT_EQ(live(a).tasks.size(), 3u);
  EXPECT_EQ(doc(a)["content"].size(), 5u);
}

TEST_F(StoreTasksTest, MassUpdateAndReorderFollowTheirListRules) {
  for (const char* id : {"t1", "t2", "t3"}) h.store().addTask(a, id, id, std::string("m") + id);
  h.settle();
  countWrites(databasePath(dir.path()), "tasks");
  // An empty id list means no tasks, not the whole project, so nothing may be written.
  h.store().massUpdateTasks(a, {}, TaskPatch{.priority = TaskPriority::kHigh});
  h.settle();
  EXPECT_EQ(writesOf(databasePath(dir.path()), "tasks"), 0);

  h.store().massUpdateTasks(a, {"t1", "t3"}, TaskPatch{.status = TaskStatus::kDone});
  EXPECT_EQ(live(a).findTask("t1")->completedAt, live(a).findTask("t3")->completedAt);
  EXPECT_EQ(live(a).findTask("t2")->status, TaskStatus::kNotStarted);

  // An unknown id is skipped without leaving a gap, and the known ones take the order given.
  h.store().reorderTasks(a, {"t3", "ghost", "t1", "t2"});
  EXPECT_EQ(idsOf(live(a).tasks), (std::vector<std::string>{"t3", "t1", "t2"}));
  h.restart();
  EXPECT_EQ(idsOf(live(a).tasks), (std::vector<std::string>{"t3", "t1", "t2"}));
  EXPECT_EQ(live(a).findTask("t3")->status, TaskStatus::kDone);
}

TEST_F(StoreTasksTest, DeleteAndRestoreTaskPutTheRecordBackAtTheEnd) {
  for (const char* id : {"t1", "t2"}) h.store().addTask(a, id, id, std::string("m") + id);
  // A copy is needed because the record in the state disappears with the deletion, and restoreTask
  // takes the full record back.
  Task removed = *live(a).findTask("t1");
  h.store().deleteTask(a, "t1");
  EXPECT_FALSE(storedTask(a, "t1").has_value());
  h.store().restoreTask(a, removed);
  EXPECT_EQ(idsOf(live(a).tasks), (std::vector<std::string>{"t2", "t1"}));
  // Adding an id that already exists hands the id back and leaves the list at two tasks.
  EXPECT_EQ(h.store().addTask(a, "t2", "again", "m9"), "t2");  // no second record
  EXPECT_EQ(live(a).tasks.size(), 2u);
  h.restart();
  EXPECT_EQ(live(a).tasks.size(), 2u);
  EXPECT_NE(live(a).findTask("t1"), nullptr);
}

}  // namespace
}  // namespace velmora::store::testing
