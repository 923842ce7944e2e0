// Each repository operation's effect, read back from the database file after
// the store that wrote it was closed.
#include <atomic>
#include <thread>

#include "app/core/event_loop.h"
#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::await;
using testing::RawDb;
using testing::TempDir;

// Holds one open store per test. Operations run through ok(), which waits for each to finish, and
// results are then checked either with reopenRaw(), which closes the store and reads the file
// directly, or with reload(), which closes it and loads through a new store. Both prove that the
// data reached the file and not just the memory of the store that wrote it.
class RepositoryOps : public ::testing::Test {
 protected:
  void SetUp() override { open(); }
  void open() { store_ = testing::openStore(dir_.db(), &clock_, &warnings_); }
  ProjectRepository& repo() { return store_->getRepository(); }
  // Closes the store and returns a fresh raw view of the file.
  std::unique_ptr<RawDb> reopenRaw() {
    // The store is closed before the file is opened raw. store_ stays null afterwards, so repo()
    // must not be called again until reload() or open() has run.
    store_.reset();
    return std::make_unique<RawDb>(dir_.db());
  }
  LoadedData reload() {
    // Without this reset, open() would build the new store while the old one still had the file
    // open, because the assignment releases the old one last.
    store_.reset();
    open();
    return testing::mustLoad(*store_);
  }
  template <typename Start>
  void ok(Start start) {
    Status s = await(start);
    // A failed ASSERT returns from this helper only; the test that called it carries on with its
    // next step.
    ASSERT_TRUE(s.ok()) << s.message();
  }

  TempDir dir_;
  core::VirtualClock clock_;
  testing::Warnings warnings_;
  // Declared last so that it is destroyed first, while the clock, the warnings and the directory
  // it was opened with still exist.
  std::unique_ptr<StoreDatabase> store_;
};

// Takes the first cell of each row, so every row needs at least one column. No rows give an empty
// list.
std::vector<std::string> column(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[0]);
  return out;
}

TEST_F(RepositoryOps, UpsertProjectReplacesItsTaskRowsAndKeepsUnknownMembers) {
  Project p = testing::makeProject("p1", 1, {testing::makeTask("a", 1), testing::makeTask("b", 2)});
  p.extra_["futureField"] = {{"x", 1}};
  ok([&](Done d) { repo().upsertProject(p, d); });
  // p2 is a bystander: its task must survive when the tasks of p1 are replaced.
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p2", 1, {testing::makeTask("z", 1)}), d); });
  // The stored set goes from a, b to b, c. Task a must disappear because the upsert replaces the
  // whole set and does not merge.
  p.tasks = {testing::makeTask("b", 2), testing::makeTask("c", 3)};
  ok([&](Done d) { repo().upsertProject(p, d); });

  auto raw = reopenRaw();
  EXPECT_EQ(column(raw->query("SELECT id FROM tasks WHERE projectId = 'p1' ORDER BY id")),
            (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(raw->row("tasks", "id", "c")["projectId"], "p1");
  EXPECT_EQ(raw->scalar("SELECT count(*) FROM tasks WHERE projectId = 'p2'"), "1");
  Json row = raw->row("projects", "id", "p1");
  // Tasks live in their own table, so the project row must not carry a second copy of them.
  EXPECT_FALSE(row.contains("tasks"));
  EXPECT_EQ(row["futureField"]["x"], 1);

  LoadedData data = reload();
  ASSERT_EQ(data.projects.size(), 2u);
  EXPECT_EQ(data.projects[0].extra_["futureField"]["x"], 1);
  // The task row stores projectId, as checked above, but a loaded task does not expose it as a
  // member.
  EXPECT_FALSE(data.projects[0].tasks[0].projectId.isPresent());
}

TEST_F(RepositoryOps, DeleteProjectRemovesItsTasksAndTaskOrderOnly) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p1", 1, {testing::makeTask("a", 1)}), d); });
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p2", 1, {testing::makeTask("b", 1)}), d); });
  ok([&](Done d) { repo().reorderTasks("p1", {"a"}, d); });
  ok([&](Done d) { repo().reorderTasks("p2", {"b"}, d); });
  ok([&](Done d) { repo().deleteProject("p1", d); });

  auto raw = reopenRaw();
  EXPECT_EQ(column(raw->query("SELECT id FROM projects")), (std::vector<std::string>{"p2"}));
  EXPECT_EQ(column(raw->query("SELECT id FROM tasks")), (std::vector<std::string>{"b"}));
  // The order record of p1 goes with the project, while that of p2 stays.
  EXPECT_EQ(column(raw->query("SELECT key FROM meta")), (std::vector<std::string>{"taskOrder:p2"}));
}

TEST_F(RepositoryOps, UpdatesChangeOnlyTheirFieldsAndSkipMissingRows) {
  Project p = testing::makeProject("p1", 1);
  p.folderId = "f1";
  p.textColor = "#111111";
  p.extra_["futureField"] = true;
  ok([&](Done d) { repo().upsertProject(p, d); });

  Json content = {{"type", "doc"}, {"content", Json::array({{{"type", "heading"}}})}};
  ok([&](Done d) { repo().updateProjectContent("p1", content, 50, d); });
  // This later call carries 60, which replaces the 50 from the content update and is the final
  // updatedAt.
  ok([&](Done d) { repo().updateProjectCanvas("p1", {{"nodes", Json::array()}}, 60, d); });
  ok([&](Done d) {
    // The null folderId clears the folder in both the JSON and the indexed column. The content
    // member has no effect here, since the document has its own update call.
    repo().updateProjectMeta("p1", {{"name", "Renamed"}, {"folderId", nullptr}, {"content", "ignored"}}, d);
  });
  ok([&](Done d) { repo().softDeleteProject("p1", 70, d); });
  // Missing rows: nothing happens, no row appears.
  ok([&](Done d) { repo().updateProjectContent("ghost", content, 1, d); });
  ok([&](Done d) { repo().softDeleteFolder("ghost", 1, d); });

  {
    // The inner scope closes this raw connection before reload() opens a store on the same file.
    auto raw = reopenRaw();
    Json row = raw->row("projects", "id", "p1");
    EXPECT_EQ(row["content"], content);
    EXPECT_EQ(row["canvas"], (Json{{"nodes", Json::array()}}));
    // Still 60: neither the later meta update nor the soft delete at 70 touches updatedAt.
    EXPECT_EQ(row["updatedAt"], 60);
    EXPECT_EQ(row["name"], "Renamed");
    EXPECT_TRUE(row["folderId"].is_null());
    EXPECT_EQ(raw->scalar("SELECT folderId FROM projects WHERE id = 'p1'"), "NULL");
    EXPECT_EQ(row["textColor"], "#111111");
    EXPECT_EQ(row["deletedAt"], 70);
    EXPECT_EQ(row["futureField"], true);
    EXPECT_EQ(raw->scalar("SELECT count(*) FROM projects"), "1");
    EXPECT_EQ(raw->scalar("SELECT count(*) FROM folders"), "0");
  }
  LoadedData data = reload();
  EXPECT_TRUE(data.projects.empty());
  ASSERT_EQ(data.trashedProjects.size(), 1u);

  // Restoring works on the store that reload() opened. Afterwards deletedAt reads as null and the
  // project loads as live again.
  ok([&](Done d) { repo().restoreProject("p1", d); });
  data = reload();
  ASSERT_EQ(data.projects.size(), 1u);
  EXPECT_TRUE(data.projects[0].deletedAt.isNull());
}

TEST_F(RepositoryOps, FolderOperations) {
  ok([&](Done d) { repo().upsertFolder(testing::makeFolder("f1", 1), d); });
  ok([&](Done d) { repo().upsertFolder(testing::makeFolder("f2", 2), d); });
  Project inside = testing::makeProject("p1", 1);
  inside.folderId = "f1";
  Project outside = testing::makeProject("p2", 1);
  outside.folderId = "f2";
  ok([&](Done d) { repo().upsertProject(inside, d); });
  ok([&](Done d) { repo().upsertProject(outside, d); });
  // A parent of nullopt stands for the top level, and its list is stored under folderOrder:root.
  ok([&](Done d) { repo().reorderFolders(std::nullopt, {"f2", "f1"}, d); });
  // This list is stored under the key of f1 so that deleting f1 has an order record to remove.
  ok([&](Done d) { repo().reorderFolders(std::string("f1"), {"x"}, d); });
  ok([&](Done d) { repo().moveFolderToFolder("f2", std::string("f1"), d); });
  ok([&](Done d) { repo().softDeleteFolder("f2", 9, d); });
  ok([&](Done d) { repo().restoreFolder("f2", d); });
  // Deleting f1 does not cascade. p1 stays with its folderId cleared, f2 stays with its parentId
  // still "f1", and only the order record belonging to f1 is removed.
  ok([&](Done d) { repo().deleteFolder("f1", d); });

  auto raw = reopenRaw();
  EXPECT_EQ(column(raw->query("SELECT id FROM folders")), (std::vector<std::string>{"f2"}));
  Json f2 = raw->row("folders", "id", "f2");
  EXPECT_EQ(f2["parentId"], "f1");
  EXPECT_TRUE(f2["deletedAt"].is_null());
  EXPECT_TRUE(raw->row("projects", "id", "p1")["folderId"].is_null());
  EXPECT_EQ(raw->scalar("SELECT count(*) FROM projects WHERE folderId = 'f1'"), "0");
  EXPECT_EQ(raw->row("projects", "id", "p2")["folderId"], "f2");
  EXPECT_EQ(column(raw->query("SELECT key FROM meta")), (std::vector<std::string>{"folderOrder:root"}));
  // Neither the move of f2 nor the deletion of f1 edits this list, so it still names both.
  EXPECT_EQ(raw->row("meta", "key", "folderOrder:root")["value"], (Json{"f2", "f1"}));
}

TEST_F(RepositoryOps, TaskOperations) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p1", 1), d); });
  Task a = testing::makeTask("a", 1);
  ok([&](Done d) { repo().upsertTask("p1", a, d); });
  ok([&](Done d) { repo().upsertTasks("p1", {testing::makeTask("b", 2), testing::makeTask("c", 3)}, d); });
  a.text = "changed";
  a.dueHasTime = true;
  // The second upsert of the same id replaces the row, so a is not duplicated and the load finds
  // the new text.
  ok([&](Done d) { repo().upsertTask("p1", a, d); });
  ok([&](Done d) { repo().deleteTask("b", d); });
  // The list c, a goes against createdAt, where a is 1 and c is 3, so the loaded order can only
  // come from the list.
  ok([&](Done d) { repo().reorderTasks("p1", {"c", "a"}, d); });

  LoadedData data = reload();
  ASSERT_EQ(data.projects.size(), 1u);
  EXPECT_EQ(testing::idsOf(data.projects[0].tasks), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(data.projects[0].tasks[1].text, "changed");
  EXPECT_EQ(data.projects[0].tasks[1].dueHasTime, TriState<bool>(true));
}

TEST_F(RepositoryOps, TextThatIsNotUtf8IsStoredWithReplacementsAndLaterWritesGoOn) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p1", 1), d); });
  Task bad = testing::makeTask("bad", 1);
  // The byte e9 starts a sequence that the following space cuts short, and ff never occurs in
  // UTF-8. Each becomes one U+FFFD, the bytes ef bf bd, and the space between them is kept.
  bad.text = "caf\xe9 \xff";
  ok([&](Done d) { repo().upsertTask("p1", bad, d); });
  // A second write shows that the bad text did not stop the operations that follow it.
  ok([&](Done d) { repo().upsertTask("p1", testing::makeTask("next", 2), d); });
  LoadedData data = reload();
  ASSERT_EQ(data.projects.size(), 1u);
  ASSERT_EQ(data.projects[0].tasks.size(), 2u);
  EXPECT_EQ(data.projects[0].tasks[0].text, "caf\xef\xbf\xbd \xef\xbf\xbd");
}

TEST_F(RepositoryOps, MovingATaskRewritesBothDocumentsInOneGo) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("from", 1, {testing::makeTask("t", 1)}), d); });
  ok([&](Done d) { repo().upsertProject(testing::makeProject("to", 1), d); });
  ok([&](Done d) { repo().upsertProject(testing::makeProject("third", 1), d); });
  Json fromDoc = {{"type", "doc"}, {"v", "from"}};
  Json toDoc = {{"type", "doc"}, {"v", "to"}};
  ok([&](Done d) { repo().moveTaskToProject("t", "from", "to", fromDoc, toDoc, 40, d); });
  // At this point t really was in "from", so the first move has nothing to warn about.
  EXPECT_EQ(warnings_.countContaining("moveTaskToProject"), 0u);
  // The record-only move names a wrong source: a warning, and the move goes on.
  ok([&](Done d) { repo().moveTaskRecordToProject("t", "from", "third", toDoc, 50, d); });
  // The record-only move logs under the name moveTaskToProject, so that is the text to look for.
  EXPECT_EQ(warnings_.countContaining("moveTaskToProject: task t"), 1u);

  auto raw = reopenRaw();
  EXPECT_EQ(raw->row("tasks", "id", "t")["projectId"], "third");
  // The project id is held in the JSON and in an indexed column, and a move must change both.
  EXPECT_EQ(raw->scalar("SELECT projectId FROM tasks WHERE id = 't'"), "third");
  EXPECT_EQ(raw->row("projects", "id", "from")["content"], fromDoc);
  EXPECT_EQ(raw->row("projects", "id", "from")["updatedAt"], 40);
  EXPECT_EQ(raw->row("projects", "id", "to")["content"], toDoc);
  // The second move took t out of "to" but rewrote only the project it moved to. So "to" keeps its
  // document and the time 40, and only "third" gets 50.
  EXPECT_EQ(raw->row("projects", "id", "to")["updatedAt"], 40);
  EXPECT_EQ(raw->row("projects", "id", "third")["updatedAt"], 50);
}

TEST_F(RepositoryOps, ConvertTaskToProject) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("src", 1, {testing::makeTask("t", 1)}), d); });
  Project made = testing::makeProject("new", 90);
  Json srcDoc = {{"type", "doc"}, {"v", "without the task"}};
  ok([&](Done d) {
    // A single call stores the new project, rewrites the source document, removes the task, and
    // saves the project order and the active project. The checks below cover each of these
    // effects.
    repo().convertTaskToProject(made, "src", srcDoc, "t", {"new", "src"}, std::string("new"), 95, d);
  });
  auto raw = reopenRaw();
  EXPECT_EQ(raw->row("projects", "id", "new")["createdAt"], 90);
  EXPECT_EQ(raw->row("projects", "id", "src")["content"], srcDoc);
  EXPECT_EQ(raw->row("projects", "id", "src")["updatedAt"], 95);
  EXPECT_EQ(raw->scalar("SELECT count(*) FROM tasks"), "0");
  EXPECT_EQ(raw->row("meta", "key", "projectOrder")["value"], (Json{"new", "src"}));
  EXPECT_EQ(raw->row("meta", "key", "activeProjectId")["value"], "new");
}

TEST_F(RepositoryOps, ExportAndImportRows) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p1", 1, {testing::makeTask("a", 1)}), d); });
  ok([&](Done d) { repo().upsertFolder(testing::makeFolder("f1", 1), d); });
  ok([&](Done d) { repo().setMeta("theme", "dark", d); });
  auto exported = testing::awaitResult<DatabaseRows>([&](auto d) { repo().exportRows(d); });
  ASSERT_TRUE(exported.ok());
  EXPECT_EQ(exported.value().projects.size(), 1u);
  EXPECT_EQ(exported.value().tasks.size(), 1u);
  EXPECT_EQ(exported.value().meta[0], (Json{{"key", "theme"}, {"value", "dark"}}));

  // Import replaces the whole content. Tasks and folders are left out here, so those tables must
  // end up empty, and p1 and the theme must be gone.
  DatabaseRows replacement;
  replacement.projects.push_back({{"id", "q1"}, {"name", "Imported"}, {"createdAt", 5}});
  replacement.meta.push_back({{"key", "language"}, {"value", "ru"}});
  replacement.images.push_back({{"hash", "h"}, {"data", "data:,"}, {"size", 6}, {"createdAt", 1}});
  ok([&](Done d) { repo().importRows(replacement, d); });

  // A row without its key fails the whole import: the old rows stay.
  DatabaseRows bad = replacement;
  bad.tasks.push_back({{"text", "no id"}});
  // The old rows at this point are those of the first import, so q1 and the language record are
  // what must remain.
  EXPECT_FALSE(await([&](Done d) { repo().importRows(bad, d); }).ok());

  auto raw = reopenRaw();
  EXPECT_EQ(column(raw->query("SELECT id FROM projects")), (std::vector<std::string>{"q1"}));
  EXPECT_EQ(raw->scalar("SELECT count(*) FROM tasks"), "0");
  EXPECT_EQ(raw->scalar("SELECT count(*) FROM folders"), "0");
  EXPECT_EQ(column(raw->query("SELECT key FROM meta")), (std::vector<std::string>{"language"}));
  EXPECT_EQ(raw->scalar("SELECT count(*) FROM images"), "1");
}

TEST_F(RepositoryOps, OperationsApplyInTheOrderStartedAndReportInThatOrder) {
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p1", 1), d); });
  std::vector<int> reported;
  std::mutex mu;
  constexpr int kCount = 200;
  for (int i = 0; i < kCount; ++i) {
    // i is captured by value because the callback may run after the loop has moved on. The list
    // and the mutex are captured by reference and must outlive every callback.
    auto done = [&, i](const Status& s) {
      EXPECT_TRUE(s.ok());
      std::lock_guard lock(mu);
      reported.push_back(i);
    };
    if (i % 2 == 0) {
      repo().setMeta("counter", i, done);
    } else {
      // Only odd i get here, so the ids are t1, t3, t5, t7 and t9, each reused 20 times. An i with
      // remainder 1 modulo 4 writes the task, and remainder 3 deletes it.
      Task t = testing::makeTask("t" + std::to_string(i % 10), i);
      if (i % 4 == 1) {
        repo().upsertTask("p1", t, done);
      } else {
        repo().deleteTask(t.id, done);
      }
    }
  }
  // Nothing was awaited in the loop, so the results may be read only after this has waited for all
  // the operations.
  store_->drain();
  std::vector<int> expected;
  for (int i = 0; i < kCount; ++i) expected.push_back(i);
  EXPECT_EQ(reported, expected);

  auto raw = reopenRaw();
  // The last even i is 198, which is kCount - 2.
  EXPECT_EQ(raw->row("meta", "key", "counter")["value"], kCount - 2);
  // The last operation on each task id decides whether it exists.
  std::vector<std::string> expectedTasks;
  // The last i for digits 1, 3, 5, 7 and 9 are 191, 193, 195, 197 and 199. Only 193 and 197 leave
  // remainder 1 modulo 4, so t3 and t7 remain. Even digits never occur and keep -1.
  for (int digit = 0; digit < 10; ++digit) {
    int last = -1;
    for (int i = 1; i < kCount; i += 2) {
      if (i % 10 == digit) last = i;
    }
    if (last >= 0 && last % 4 == 1) expectedTasks.push_back("t" + std::to_string(digit));
  }
  EXPECT_EQ(column(raw->query("SELECT id FROM tasks ORDER BY id")), expectedTasks);
}

// Uses no fixture because the store needs an executor bound to a running event loop. The promises
// carry the results back to the test thread, which blocks until each callback has run.
TEST(RepositoryExecutor, CompletionsRunOnTheCoreLoop) {
  TempDir dir;
  core::SystemClock clock;
  core::EventLoop loop(clock);
  loop.start();
  StoreDatabaseOptions options;
  options.path = dir.db();
  options.executor = loopExecutor(loop);
  // Declared after the loop, so it is destroyed before the loop that its executor uses.
  StoreDatabase store(std::move(options));
  std::promise<bool> onLoop;
  store.getRepository().setMeta("theme", "dark", [&](const Status& s) { onLoop.set_value(s.ok() && loop.isLoopThread()); });
  EXPECT_TRUE(onLoop.get_future().get());
  std::promise<std::string> theme;
  store.getRepository().loadAll([&](Result<LoadedData> r) {
    // A failed load and a callback on the wrong thread both give an empty string, so the one
    // comparison below catches either.
    theme.set_value(r.ok() && loop.isLoopThread() ? std::string(toString(r.value().settings.theme)) : "");
  });
  EXPECT_EQ(theme.get_future().get(), "dark");
  // Draining comes before stopping, because completions need the loop to be running.
  store.drain();
  loop.stop();
}

}  // namespace
}  // namespace velmora::store
