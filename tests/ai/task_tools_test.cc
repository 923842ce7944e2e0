// The task tools on a real store: the document, the records, what is stored,
// and the open editor's refresh.
#include <gtest/gtest.h>

#include "app/documents/document_model.h"
#include "tests/ai/tools_fixture.h"

namespace velmora::ai::testing {
namespace {

using store::testing::findIn;

// 2026-03-14T23:59:59.999 in Moscow (UTC+3).
constexpr int64_t kEndOfMarch14Moscow = 1773521999999;

// Drives the task tools through the executor on a hydrated store and compares the places a task
// lives in: its record, the highlighted paragraph in the project's document, and the stored rows.
// The constructor leaves Garden open and Other not open, so a test chooses by id whether the
// editor is concerned. The editor's reload shows as remoteSyncTick, which is read before a call
// and compared after it. Calls go through ok and error, which settle the loop before returning, so
// the state can be checked at once.
class TaskToolsTest : public ToolsTest {
 protected:
  TaskToolsTest() {
    // Must come before any due date is read: a bare 2026-03-14 means the end of that day in this
    // zone, which is 20:59:59.999 UTC.
    store().setTimezone("Europe/Moscow");
    projectId_ = ok("create_project", {{"name", "Garden"}})["id"];
    otherId_ = store().addProject("Other");  // added last, so it is not the open project
    // Sets the open project explicitly, since the tick checks rest on Garden being open and Other
    // not.
    store().setActiveProject(projectId_);
    harness_.settle();
  }

  // Returns by value because doc gives a temporary copy, and a reference into it would dangle. The
  // document needs at least one block.
  Json lastBlock(const std::string& id) { return doc(id)["content"].back(); }

  std::string projectId_;
  std::string otherId_;
};

TEST_F(TaskToolsTest, CreateTaskAppendsAHighlightedParagraphAndStoresTheRecord) {
  const int64_t tick = state().remoteSyncTick;
  Json task = ok("create_task", {{"projectId", projectId_},
                                 {"text", " Water the roses "},
                                 {"status", "in_progress"},
                                 {"priority", "high"},
                                 {"dueDate", "2026-03-14"}});
  const std::string taskId = task["id"];
  // Comparing the whole reply also catches an added or missing member. The text comes back
  // trimmed, the date in its bare form, and completedAt as null rather than absent.
  EXPECT_EQ(task.dump(), Json({{"id", taskId},
                               {"projectId", projectId_},
                               {"text", "Water the roses"},
                               {"status", "in_progress"},
                               {"priority", "high"},
                               {"dueDate", "2026-03-14"},
                               {"completedAt", nullptr}})
                             .dump());

  const store::Task* record = project(projectId_)->findTask(taskId);
  ASSERT_NE(record, nullptr);
  // A date without a time is stored as the last millisecond of its day. The false hasDueTime tells
  // it apart from a task that is really due at that instant.
  EXPECT_EQ(record->dueDate, kEndOfMarch14Moscow);
  EXPECT_FALSE(record->hasDueTime());

  // The paragraph keeps the text as given; its highlight names the record.
  const Json& block = lastBlock(projectId_);
  EXPECT_EQ(block["type"], "paragraph");
  ASSERT_EQ(block["content"].size(), 1u);
  EXPECT_EQ(block["content"][0]["text"], " Water the roses ");
  documents::TaskHighlightIds ids = documents::taskHighlightOf(block["content"][0]);
  EXPECT_EQ(ids.taskId, taskId);
  EXPECT_EQ(ids.markId, record->markId);
  // One call gives one reload, although it also sets status, priority and due date.
  EXPECT_EQ(state().remoteSyncTick, tick + 1);

  // The write is debounced, so the virtual clock must pass that delay before the database is read.
  harness_.advance(store::kWriteDebounceMs);
  store::LoadedData stored = harness_.stored();
  const store::Project* row = findIn(stored.projects, projectId_);
  ASSERT_NE(row, nullptr);
  // Document and record must both reach the database, or the next load would find a highlight
  // without its task or a task without its highlight.
  EXPECT_EQ(row->content, doc(projectId_));
  ASSERT_EQ(row->tasks.size(), 1u);
  EXPECT_EQ(row->tasks[0].dueDate, kEndOfMarch14Moscow);
  EXPECT_EQ(row->tasks[0].status, store::TaskStatus::kInProgress);
}

TEST_F(TaskToolsTest, CreateTaskInAProjectThatIsNotOpenLeavesTheEditorAlone) {
  const int64_t tick = state().remoteSyncTick;
  // A null dueDate is accepted and means no date. The omitted status and priority take the
  // defaults checked below.
  Json task = ok("create_task", {{"projectId", otherId_}, {"text", "Quiet"}, {"dueDate", nullptr}});
  EXPECT_EQ(task["status"], "not_started");
  EXPECT_EQ(task["priority"], "medium");
  EXPECT_EQ(task["dueDate"], nullptr);
  EXPECT_EQ(state().remoteSyncTick, tick);
  // Garden comes first and has no tasks, so a count of 1 at index 1 shows the record went to
  // Other.
  EXPECT_EQ(ok("list_projects")[1]["taskCount"], 1);
}

// The due date is read only after the paragraph and the record exist. The
// open editor must still be told to reload: otherwise its next save would
// write back the document without the new paragraph, and reconciliation
// would then delete the record whose highlight vanished.
TEST_F(TaskToolsTest, AnInvalidDueDateFailsButTheOpenEditorStillReloadsTheNewParagraph) {
  const int64_t tick = state().remoteSyncTick;
  // Drops the events of the setup, so the positions found below belong to this call alone.
  harness_.events.clear();
  // Status and priority are valid here. Only the date is wrong, yet neither of them reaches the
  // record.
  EXPECT_EQ(error("create_task", {{"projectId", projectId_},
                                  {"text", "Prune"},
                                  {"status", "done"},
                                  {"priority", "low"},
                                  {"dueDate", "tomorrow"}}),
            "invalid dueDate: tomorrow");

  ASSERT_EQ(project(projectId_)->tasks.size(), 1u);
  const store::Task& task = project(projectId_)->tasks[0];
  EXPECT_EQ(task.text, "Prune");
  EXPECT_EQ(task.status, store::TaskStatus::kNotStarted);  // details never applied
  EXPECT_EQ(task.priority, store::TaskPriority::kMedium);
  EXPECT_EQ(documents::taskHighlightOf(lastBlock(projectId_)["content"][0]).taskId, task.id);
  EXPECT_EQ(state().remoteSyncTick, tick + 1);

  // The page learns of the task before the tick, so the reloaded highlight
  // has its record when reconciliation runs.
  int taskDelta = -1, tickDelta = -1;
  // Keeps the first store:changed event that mentions the task and the last one that carries the
  // tick. The id is looked up in the dumped payload, so its place in the delta does not matter.
  for (int i = 0; i < static_cast<int>(harness_.events.size()); ++i) {
    const auto& [name, payload] = harness_.events[i];
    if (name != "store:changed") continue;
    if (payload.dump().find(task.id) != std::string::npos && taskDelta < 0) taskDelta = i;
    if (payload.contains("fields") && payload["fields"].contains("remoteSyncTick")) tickDelta = i;
  }
  // Both must be found before they are compared: a taskDelta still at -1 would pass the order
  // check without any event for the task.
  ASSERT_GE(taskDelta, 0);
  ASSERT_GE(tickDelta, 0);
  // Strictly less, so a single event carrying both task and tick fails as well.
  EXPECT_LT(taskDelta, tickDelta);
}

TEST_F(TaskToolsTest, CreateTaskRefusesEmptyTextAndChangesNothing) {
  const Json before = doc(projectId_);
  // Unlike a bad due date, empty text is refused before the paragraph is appended, so neither
  // document nor record may change.
  EXPECT_EQ(error("create_task", {{"projectId", projectId_}, {"text", ""}}), "field text must not be empty");
  EXPECT_EQ(doc(projectId_), before);
  EXPECT_TRUE(project(projectId_)->tasks.empty());
}

TEST_F(TaskToolsTest, UpdateTaskPatchesTheRecordOnlyAndStampsCompletion) {
  const std::string taskId = ok("create_task", {{"projectId", projectId_}, {"text", "Mow"}})["id"];
  const Json document = doc(projectId_);
  const int64_t tick = state().remoteSyncTick;
  // Separates completion from creation: one minute after 12:00:00 gives the completedAt of
  // 12:01:00 expected below.
  harness_.advance(60'000);

  Json done = ok("update_task", {{"projectId", projectId_},
                                 {"taskId", taskId},
                                 {"text", "Mow the lawn"},
                                 {"status", "done"},
                                 {"dueDate", "2026-03-14T09:30:00Z"}});
  EXPECT_EQ(done["text"], "Mow the lawn");
  EXPECT_EQ(done["status"], "done");
  // A due date with a time keeps its instant and is printed in UTC with milliseconds. It is not
  // moved to the end of the day.
  EXPECT_EQ(done["dueDate"], "2026-03-14T09:30:00.000Z");
  EXPECT_EQ(done["completedAt"], "2026-01-15T12:01:00.000Z");
  const store::Task* record = project(projectId_)->findTask(taskId);
  EXPECT_EQ(record->completedAt, store::testing::kT0 + 60'000);
  EXPECT_TRUE(record->hasDueTime());
  EXPECT_EQ(doc(projectId_), document);  // the highlight still says "Mow"
  // The document did not change, so the editor has nothing to reload.
  EXPECT_EQ(state().remoteSyncTick, tick);

  // Null clears the date together with its time flag, which was true until now.
  EXPECT_EQ(ok("update_task", {{"projectId", projectId_}, {"taskId", taskId}, {"dueDate", nullptr}})["dueDate"],
            nullptr);
  EXPECT_EQ(project(projectId_)->findTask(taskId)->dueDate, std::nullopt);
  EXPECT_FALSE(project(projectId_)->findTask(taskId)->hasDueTime());

  // Takes a copy, because findTask points into the store and the record would otherwise be
  // compared with itself.
  const store::Task unchanged = *project(projectId_)->findTask(taskId);
  // The update reads the date before it applies anything, so the valid status is dropped too and
  // the task stays done.
  EXPECT_EQ(error("update_task", {{"projectId", projectId_}, {"taskId", taskId}, {"status", "not_started"},
                                  {"dueDate", "tomorrow"}}),
            "invalid dueDate: tomorrow");
  EXPECT_EQ(*project(projectId_)->findTask(taskId), unchanged);

  // An empty patch still goes through the action (it stamps updatedAt).
  harness_.advance(1000);
  Json same = ok("update_task", {{"projectId", projectId_}, {"taskId", taskId}});
  EXPECT_EQ(same["status"], "done");
  // The clock has moved 60,000 and then 1,000 ms since kT0, hence 61,000.
  EXPECT_EQ(project(projectId_)->findTask(taskId)->updatedAt, store::testing::kT0 + 61'000);
}

TEST_F(TaskToolsTest, DeleteTaskRemovesTheRecordAndKeepsTheHighlight) {
  const std::string taskId = ok("create_task", {{"projectId", projectId_}, {"text", "Weed"}})["id"];
  EXPECT_EQ(ok("delete_task", {{"projectId", projectId_}, {"taskId", taskId}}).dump(),
            Json({{"id", taskId}, {"deleted", true}}).dump());
  EXPECT_TRUE(project(projectId_)->tasks.empty());
  // The paragraph still names the deleted task, since the tool removes the record and leaves the
  // document alone.
  EXPECT_EQ(documents::taskHighlightOf(lastBlock(projectId_)["content"][0]).taskId, taskId);
  store::LoadedData stored = harness_.stored();
  ASSERT_NE(findIn(stored.projects, projectId_), nullptr);
  EXPECT_TRUE(findIn(stored.projects, projectId_)->tasks.empty());
}

TEST_F(TaskToolsTest, LookupsReportTheProjectBeforeTheTask) {
  const std::string taskId = ok("create_task", {{"projectId", projectId_}, {"text", "Rake"}})["id"];
  // With both ids wrong the project is reported. A task is looked up inside the named project
  // only, so Garden's task is not found through Other even though it exists.
  const struct {
    const char* tool;
    Json args;
    std::string error;
  } cases[] = {
      {"update_task", {{"projectId", "nope"}, {"taskId", "also-nope"}}, "project not found: nope"},
      {"update_task", {{"projectId", projectId_}, {"taskId", "also-nope"}}, "task not found: also-nope"},
      {"update_task", {{"projectId", otherId_}, {"taskId", taskId}}, "task not found: " + taskId},
      {"delete_task", {{"projectId", "nope"}, {"taskId", taskId}}, "project not found: nope"},
      {"delete_task", {{"projectId", otherId_}, {"taskId", taskId}}, "task not found: " + taskId},
      {"create_task", {{"projectId", "nope"}, {"text", "x"}}, "project not found: nope"},
      {"list_tasks", {{"projectId", "nope"}}, "project not found: nope"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args.dump());
    EXPECT_EQ(error(c.tool, c.args), c.error);
  }
}

TEST_F(TaskToolsTest, ListTasksFiltersByProjectOrListsEveryLiveProjectInStoreOrder) {
  // B is created between A and C, so the expected order a, c, b shows grouping by project and not
  // order of creation.
  const std::string a = ok("create_task", {{"projectId", projectId_}, {"text", "A"}})["id"];
  const std::string b = ok("create_task", {{"projectId", otherId_}, {"text", "B"}})["id"];
  const std::string c = ok("create_task", {{"projectId", projectId_}, {"text", "C"}})["id"];
  auto ids = [](const Json& tasks) {
    std::vector<std::string> out;
    for (const Json& t : tasks) out.push_back(t["id"]);
    return out;
  };
  EXPECT_EQ(ids(ok("list_tasks", {{"projectId", projectId_}})), (std::vector<std::string>{a, c}));
  // An empty projectId counts as no filter, not as an unknown project.
  EXPECT_EQ(ids(ok("list_tasks", {{"projectId", ""}})), (std::vector<std::string>{a, c, b}));
  EXPECT_EQ(ids(ok("list_tasks")), (std::vector<std::string>{a, c, b}));
  EXPECT_EQ(ok("list_tasks", {{"projectId", otherId_}})[0]["projectId"], otherId_);

  // Deleting Other must also take its task B out of the unfiltered list.
  store().deleteProject(otherId_);
  EXPECT_EQ(ids(ok("list_tasks")), (std::vector<std::string>{a, c}));
}

}  // namespace
}  // namespace velmora::ai::testing
