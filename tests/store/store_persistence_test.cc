// Background writes: the debounced document and board queues, flushing, the
// failure path (log line, one toast, memory keeps the change) and toasts.
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// Gives each test a hydrated store on its own directory. The directory is declared before the
// harness because the harness is built from its path and must be destroyed first, while the
// directory still exists.
class StorePersistenceTest : public ::testing::Test {
 protected:
  TempDir dir;
  StoreHarness h{dir.path()};
  void SetUp() override { h.hydrate(); }
};

// Edits fall at 0, 9, 18 and so on up to 81 ms, and the clock stands at 90 ms after the loop. The
// timer set by the first edit is due at 100 ms; if each edit restarted it, it would be due only at
// 181 ms.
TEST_F(StorePersistenceTest, TenContentUpdatesWithinTheDebounceWriteOnceTheLastValue) {
  const std::string id = h.store().addProject("Notes");
  h.settle();
  // Counting starts after the new project has been written, so only document writes are counted.
  countWrites(databasePath(dir.path()), "projects");
  for (int i = 0; i < 10; ++i) {
    h.store().updateProjectContent(id, docOf({{"draft " + std::to_string(i)}}));
    h.clock().advance(9);
    // Runs whatever is due at the current time without moving the clock, so a write that came too
    // early would be caught by the zero count below.
    h.settle();
  }
  EXPECT_TRUE(h.store().hasPendingWrite(id));
  EXPECT_EQ(writesOf(databasePath(dir.path()), "projects"), 0);

  h.advance(10);  // 100 ms after the first edit: the timer was not restarted
  EXPECT_FALSE(h.store().hasPendingWrite(id));
  EXPECT_EQ(writesOf(databasePath(dir.path()), "projects"), 1);
  EXPECT_EQ(findIn(h.stored().projects, id)->content, docOf({{"draft 9"}}));

  h.restart();
  EXPECT_EQ(h.content(id), docOf({{"draft 9"}}));
}

// The board is edited at 0 ms and the document at 60 ms, so they are due at 100 and 160 ms. A
// shared timer would write both at once or delay the board.
TEST_F(StorePersistenceTest, DocumentAndBoardQueuesAreIndependent) {
  const std::string canvasId = h.store().addProject("Board", ProjectKind::kCanvas);
  const std::string textId = h.store().addProject("Text");
  Json board = emptyBoard();
  board["nodes"].push_back({{"id", "n1"}, {"type", "note"}});
  h.store().updateProjectCanvas(canvasId, board);
  h.clock().advance(60);
  h.settle();
  h.store().updateProjectContent(textId, docOf({{"later"}}));
  h.advance(40);  // the board's 100 ms are up, the document's are not
  EXPECT_FALSE(h.store().hasPendingWrite(canvasId));
  EXPECT_TRUE(h.store().hasPendingWrite(textId));
  EXPECT_EQ(*findIn(h.stored().projects, canvasId)->canvas, board);
  h.advance(60);
  EXPECT_EQ(findIn(h.stored().projects, textId)->content, docOf({{"later"}}));
}

TEST_F(StorePersistenceTest, FlushWritesPendingValuesAtOnceAndCompletesWhenSettled) {
  const std::string id = h.store().addProject("Notes");
  h.store().updateProjectContent(id, docOf({{"unsaved"}}));
  bool flushed = false;
  h.store().flushPendingWrites([&](const Status& s) { flushed = s.ok(); });
  // Already false before the loop runs: flushing takes the value out of the debounce queue at
  // once, while the completion waits until the write is done.
  EXPECT_FALSE(h.store().hasPendingWrite(id));
  h.settle();  // no time passes
  EXPECT_TRUE(flushed);
  EXPECT_EQ(findIn(h.stored().projects, id)->content, docOf({{"unsaved"}}));

  // With nothing pending the completion runs inside the call, as no settle() follows.
  bool emptyFlush = false;
  h.store().flushPendingWrites([&](const Status&) { emptyFlush = true; });
  EXPECT_TRUE(emptyFlush);
}

TEST_F(StorePersistenceTest, ShutdownFlushLeavesEverythingOnDisk) {
  const std::string id = h.store().addProject("Notes");
  h.store().updateProjectContent(id, docOf({{"typed just before quitting"}}));
  // Unlike flushPendingWrites() this blocks until the writes are done, so it works at shutdown,
  // when the loop may not run again.
  h.store().flushPendingWritesAndWait();
  // Read the file directly, before the loop ran any completion.
  RawDb raw(databasePath(dir.path()));
  EXPECT_EQ(raw.row("projects", "id", id)["content"], docOf({{"typed just before quitting"}}));
}

TEST_F(StorePersistenceTest, FailedWritesLogEachLabelShowOneToastAndKeepMemory) {
  const std::string id = h.store().addProject("Notes");
  h.store().addTask(id, "t1", "First", "m1");
  h.settle();
  const std::string path = databasePath(dir.path());
  {
    RawDb raw(path);
    // Fires for changes to an existing task too, since the store writes the whole row through an
    // insert. The first task was settled beforehand, so its own write is not refused.
    raw.exec("CREATE TRIGGER refuse_tasks BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
  }
  h.store().toggleTask(id, "t1");
  h.store().updateTaskDetails(id, "t1", TaskPatch{.priority = TaskPriority::kHigh});
  h.settle();

  EXPECT_EQ(h.logsContaining("[persist] toggleTask failed"), 1u);
  EXPECT_EQ(h.logsContaining("[persist] updateTaskDetails failed"), 1u);
  // Two writes failed and each left its own log line, but both ask for the same message, which is
  // shown only once.
  ASSERT_EQ(h.store().toasts().toasts().size(), 1u);
  EXPECT_EQ(h.store().toasts().toasts()[0].message, kPersistFailureToast);
  EXPECT_EQ(h.store().toasts().toasts()[0].tone, "error");
  const Task* t = findIn(h.state().projects, id)->findTask("t1");
  EXPECT_EQ(t->status, TaskStatus::kDone);
  EXPECT_EQ(t->priority, TaskPriority::kHigh);
  // Memory and file now differ on purpose: the user's change stays visible while the stored row
  // keeps its old status.
  EXPECT_EQ(findIn(h.stored().projects, id)->findTask("t1")->status, TaskStatus::kNotStarted);

  h.advance(kToastLifetimeMs);
  EXPECT_TRUE(h.store().toasts().toasts().empty());
  EXPECT_EQ(h.eventsNamed(std::string(kToastEvent)).back(), (Json{{"toasts", Json::array()}}));
}

TEST_F(StorePersistenceTest, FailedDebouncedWriteIsLabelledWithTheProject) {
  const std::string id = h.store().addProject("Notes");
  h.settle();
  {
    RawDb raw(databasePath(dir.path()));
    raw.exec("CREATE TRIGGER refuse_projects BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'no space'); END");
  }
  h.store().updateProjectContent(id, docOf({{"kept in memory"}}));
  h.advance(kWriteDebounceMs);
  // The label carries the project id, which tells failures of different documents apart in the
  // log.
  EXPECT_EQ(h.logsContaining("[persist] updateProjectContent " + id + " failed"), 1u);
  EXPECT_EQ(h.store().toasts().toasts().size(), 1u);
  EXPECT_EQ(h.content(id), docOf({{"kept in memory"}}));
}

// Saved is shown at 0 ms and Other at 3000 ms. At 6000 ms the first has expired and the second has
// not, which a timer shared by both could not produce.
TEST(ToastStoreTest, IdenticalMessagesShowOnceAndEachToastExpiresOnItsOwnTimer) {
  core::VirtualClock clock;
  core::EventLoop loop(clock);
  ToastStore toasts(loop, nullptr);
  EXPECT_EQ(toasts.show("Saved", "accent"), 1);
  // A duplicate returns 0 and uses up no id, so the next new message gets 2. The text alone
  // decides, as the tone is left out here.
  EXPECT_EQ(toasts.show("Saved"), 0);
  clock.advance(3000);
  loop.runPending();
  EXPECT_EQ(toasts.show("Other"), 2);
  clock.advance(3000);
  loop.runPending();
  ASSERT_EQ(toasts.toasts().size(), 1u);
  EXPECT_EQ(toasts.toasts()[0].message, "Other");
  EXPECT_EQ(toasts.show("Saved"), 3);  // gone, so it may show again
  toasts.dismiss(2);
  clock.advance(6000);
  loop.runPending();
  EXPECT_TRUE(toasts.toasts().empty());
}

}  // namespace
}  // namespace velmora::store::testing

namespace velmora::store::testing {
namespace {

// The task row is saved; only its outbox entry could not be recorded. That
// is a sync problem, not lost data: no persistence toast.
TEST_F(StorePersistenceTest, AnOutboxFailureIsASyncProblemNotLostData) {
  const std::string id = h.store().addProject("Notes");
  h.store().addTask(id, "t1", "First", "m1");
  // The task's first write must be finished before the trigger exists, so that only the toggle
  // below runs into it.
  h.settle();
  {
    RawDb raw(databasePath(dir.path()));
    raw.exec("CREATE TRIGGER refuse_outbox BEFORE INSERT ON outbox BEGIN SELECT RAISE(ABORT, 'outbox full'); END");
  }
  std::vector<std::string> syncProblems;
  h.db().setOutboxFailureListener([&](const std::string& reason) { syncProblems.push_back(reason); });
  // With sync active the toggle records an outbox entry besides the task row, and the trigger
  // refuses only that entry.
  h.db().setSyncActive(true);
  h.store().toggleTask(id, "t1");
  h.settle();

  EXPECT_EQ(h.logsContaining("[persist]"), 0u);
  EXPECT_TRUE(h.store().toasts().toasts().empty());
  ASSERT_EQ(syncProblems.size(), 1u);
  EXPECT_NE(syncProblems[0].find("outbox full"), std::string::npos);
  // The row was kept although its outbox entry was refused, so the two do not fail together.
  EXPECT_EQ(findIn(h.stored().projects, id)->findTask("t1")->status, TaskStatus::kDone);
  // The listener holds a local vector by reference and the harness outlives this test body, so
  // sync is switched off before the vector goes away.
  h.db().setSyncActive(false);
}

}  // namespace
}  // namespace velmora::store::testing
