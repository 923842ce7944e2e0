// The outbox: which entries each operation records while sync is active,
// replacement per entity, the sync flag and the sync engine's operations.
#include <set>
#include <tuple>

#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::await;
using testing::TempDir;

// Must equal the time a new VirtualClock starts at, since the tests expect it in entries made
// before the clock is advanced.
constexpr int64_t kNow = 1767225600000;  // the virtual clock

using Entry = std::tuple<std::string, std::string, std::string, int64_t>;  // table, id, op, updatedAt

// store_ is declared after dir_, clock_ and warnings_ and is therefore destroyed before them,
// which it needs because it works on the file and holds pointers to the other two. Sync starts
// inactive, so each test that wants entries turns it on itself.
class Outbox : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::openStore(dir_.db(), &clock_, &warnings_);
    store_->setOutboxNotifier([this] { ++notified_; });
  }
  // Asks the store each time, because getRepository() returns a different object once sync is
  // active. A reference kept from before setSyncActive(true) would still be the local repository.
  ProjectRepository& repo() { return store_->getRepository(); }
  template <typename Start>
  void ok(Start start) {
    // The ASSERT below ends only this helper. After a failed operation the test body carries on,
    // so later checks may fail as a consequence.
    Status s = await(start);
    ASSERT_TRUE(s.ok()) << s.message();
  }
  std::vector<OutboxEntry> list() {
    auto r = testing::awaitResult<std::vector<OutboxEntry>>([&](auto d) { store_->listOutbox(d); });
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : std::vector<OutboxEntry>{};
  }
  std::set<Entry> entries() {
    std::set<Entry> out;
    // A set makes the comparison independent of listing order, so the expected entries can be
    // written in any order.
    for (const auto& e : list()) out.emplace(e.table, e.entityId, std::string(toString(e.op)), e.updatedAt);
    return out;
  }
  void clear() { ok([&](Done d) { store_->clearOutbox(d); }); }

  TempDir dir_;
  core::VirtualClock clock_;
  testing::Warnings warnings_;
  std::unique_ptr<StoreDatabase> store_;
  // Atomic, so that the notifier may add to it from whichever thread calls it.
  std::atomic<int> notified_{0};
};

// Runs every operation on the same starting rows and compares the complete set of entries, so an
// extra entry fails as well as a missing one. The odd times (77, 55, 66) show where an entry's
// time came from: the caller's value where one was given, otherwise the clock. Keep them different
// from the 1 and 2 used in the starting rows.
TEST_F(Outbox, EachOperationRecordsItsEntries) {
  const int64_t now = kNow;
  struct Case {
    // Shown by SCOPED_TRACE when the case fails.
    const char* name;
    std::function<void(ProjectRepository&, Done)> op;
    // An empty set means that the operation must succeed and record nothing, as for the timezone
    // and mcp keys.
    std::set<Entry> expected;
  } cases[] = {
      {"upsertProject", [](auto& r, Done d) { r.upsertProject(testing::makeProject("p1", 77, {testing::makeTask("t1", 1)}), d); },
       {{"projects", "p1", "upsert", 77}}},
      {"deleteProject", [](auto& r, Done d) { r.deleteProject("p1", d); },
       {{"projects", "p1", "delete", now}, {"tasks", "t1", "delete", now}, {"tasks", "t2", "delete", now}}},
      {"softDeleteProject", [](auto& r, Done d) { r.softDeleteProject("p1", 55, d); }, {{"projects", "p1", "upsert", 55}}},
      {"restoreProject", [](auto& r, Done d) { r.restoreProject("p1", d); }, {{"projects", "p1", "upsert", now}}},
      {"updateProjectContent", [](auto& r, Done d) { r.updateProjectContent("p1", Json::object(), 66, d); },
       {{"projects", "p1", "upsert", 66}}},
      {"updateProjectCanvas", [](auto& r, Done d) { r.updateProjectCanvas("p1", Json::object(), 67, d); },
       {{"projects", "p1", "upsert", 67}}},
      {"updateProjectMeta with updatedAt", [](auto& r, Done d) { r.updateProjectMeta("p1", {{"name", "n"}, {"updatedAt", 88}}, d); },
       {{"projects", "p1", "upsert", 88}}},
      {"updateProjectMeta without", [](auto& r, Done d) { r.updateProjectMeta("p1", {{"name", "n"}}, d); },
       {{"projects", "p1", "upsert", now}}},
      {"reorderProjects", [](auto& r, Done d) { r.reorderProjects({"p1"}, d); }, {{"kv_settings", "projectOrder", "upsert", now}}},
      {"upsertFolder without updatedAt", [](auto& r, Done d) { r.upsertFolder(testing::makeFolder("f9", 1), d); },
       {{"folders", "f9", "upsert", now}}},
      {"upsertFolder with updatedAt", [](auto& r, Done d) {
         Folder f = testing::makeFolder("f9", 1);
         // With a time of its own the folder's entry carries 12, where the case above falls back
         // to the clock.
         f.updatedAt = 12;
         r.upsertFolder(f, d);
       }, {{"folders", "f9", "upsert", 12}}},
      {"deleteFolder", [](auto& r, Done d) { r.deleteFolder("f1", d); },
       {{"folders", "f1", "delete", now}, {"projects", "p1", "upsert", now}}},
      {"softDeleteFolder", [](auto& r, Done d) { r.softDeleteFolder("f1", 33, d); }, {{"folders", "f1", "upsert", 33}}},
      {"restoreFolder", [](auto& r, Done d) { r.restoreFolder("f1", d); }, {{"folders", "f1", "upsert", now}}},
      {"moveFolderToFolder", [](auto& r, Done d) { r.moveFolderToFolder("f1", std::nullopt, d); }, {{"folders", "f1", "upsert", now}}},
      {"reorderFolders root", [](auto& r, Done d) { r.reorderFolders(std::nullopt, {"f1"}, d); },
       {{"kv_settings", "folderOrder:root", "upsert", now}}},
      {"reorderFolders parent", [](auto& r, Done d) { r.reorderFolders(std::string("f1"), {}, d); },
       {{"kv_settings", "folderOrder:f1", "upsert", now}}},
      {"upsertTask", [](auto& r, Done d) { r.upsertTask("p1", testing::makeTask("t3", 44), d); }, {{"tasks", "t3", "upsert", 44}}},
      {"upsertTasks", [](auto& r, Done d) {
         Task fresh = testing::makeTask("t4", 1);
         // Only this task loses its time. Within one call t3 keeps 45 and t4 gets the clock's
         // time, so the fallback is chosen per task and not per call.
         fresh.updatedAt.reset();
         r.upsertTasks("p1", {testing::makeTask("t3", 45), fresh}, d);
       }, {{"tasks", "t3", "upsert", 45}, {"tasks", "t4", "upsert", now}}},
      {"deleteTask", [](auto& r, Done d) { r.deleteTask("t1", d); }, {{"tasks", "t1", "delete", now}}},
      {"moveTaskToProject", [](auto& r, Done d) { r.moveTaskToProject("t1", "p1", "p2", Json::object(), Json::object(), 21, d); },
       {{"tasks", "t1", "upsert", 21}, {"projects", "p1", "upsert", 21}, {"projects", "p2", "upsert", 21}}},
      {"moveTaskRecordToProject", [](auto& r, Done d) { r.moveTaskRecordToProject("t1", "p1", "p2", Json::object(), 22, d); },
       {{"tasks", "t1", "upsert", 22}, {"projects", "p2", "upsert", 22}}},
      {"convertTaskToProject", [](auto& r, Done d) {
         // The times differ within one operation: the new project's entry carries 23, while the
         // entries for the old project, the deleted task and the project order carry the clock's
         // time.
         r.convertTaskToProject(testing::makeProject("p3", 23), "p1", Json::object(), "t1", {"p3", "p1"}, std::string("p3"), 23, d);
       }, {{"projects", "p3", "upsert", 23}, {"projects", "p1", "upsert", now}, {"tasks", "t1", "delete", now},
           {"kv_settings", "projectOrder", "upsert", now}}},
      {"reorderTasks", [](auto& r, Done d) { r.reorderTasks("p1", {"t1"}, d); }, {{"kv_settings", "taskOrder:p1", "upsert", now}}},
      {"setMeta synced", [](auto& r, Done d) { r.setMeta("theme", "dark", d); }, {{"kv_settings", "theme", "upsert", now}}},
      {"setMeta folderOrder:root", [](auto& r, Done d) { r.setMeta("folderOrder:root", Json::array(), d); },
       {{"kv_settings", "folderOrder:root", "upsert", now}}},
      {"setMeta timezone", [](auto& r, Done d) { r.setMeta("timezone", "Europe/Moscow", d); }, {}},
      {"setMeta mcp", [](auto& r, Done d) { r.setMeta("mcp", {{"enabled", true}}, d); }, {}},
  };
  store_->setSyncActive(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same starting rows for every case.
    ok([&](Done d) { store_->localRepository().importRows({}, d); });
    // The two tasks are what deleteProject has to find: its case passes only "p1" but expects a
    // delete entry for t1 and for t2.
    Project p1 = testing::makeProject("p1", 1, {testing::makeTask("t1", 1), testing::makeTask("t2", 2)});
    // Puts p1 inside f1, so that deleteFolder has a project to change and records an upsert for p1
    // beside the folder's own delete.
    p1.folderId = "f1";
    ok([&](Done d) { store_->localRepository().upsertProject(p1, d); });
    // The target of the two move operations.
    ok([&](Done d) { store_->localRepository().upsertProject(testing::makeProject("p2", 1), d); });
    ok([&](Done d) { store_->localRepository().upsertFolder(testing::makeFolder("f1", 1), d); });
    // Empties the outbox after the starting rows are written, so that entries() shows only what
    // the case's own operation recorded.
    clear();
    ok([&](Done d) { c.op(repo(), d); });
    EXPECT_EQ(entries(), c.expected);
  }
}

// restoreProject takes no time argument, so its entry must carry the clock's reading at that
// operation, kNow + 5000. It must not reuse the project's stored updatedAt of 1. The set has one
// entry because the restore replaces the one the upsert left.
TEST_F(Outbox, NowIsTakenAfterTheLocalWrite) {
  store_->setSyncActive(true);
  ok([&](Done d) { repo().upsertProject(testing::makeProject("p1", 1), d); });
  clock_.advance(5000);
  ok([&](Done d) { repo().restoreProject("p1", d); });
  EXPECT_EQ(entries(), (std::set<Entry>{{"projects", "p1", "upsert", kNow + 5000}}));
}

// The upsert carries the task's own time, 10, and the delete the clock's. Only the delete may
// remain, with both its operation and its time replaced. No project p1 is stored here; the task
// operations succeed without it.
TEST_F(Outbox, ANewerChangeReplacesTheEntityEntry) {
  store_->setSyncActive(true);
  ok([&](Done d) { repo().upsertTask("p1", testing::makeTask("t1", 10), d); });
  ok([&](Done d) { repo().deleteTask("t1", d); });
  auto all = list();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (OutboxEntry{"tasks", "t1", OutboxOp::kDelete, kNow}));
}

TEST_F(Outbox, NothingIsRecordedWhileSyncIsInactive) {
  // While sync is inactive the store hands out the local repository itself. The cast gives both
  // pointers the same type, so that the same object is compared.
  EXPECT_EQ(&repo(), static_cast<ProjectRepository*>(&store_->localRepository()));
  ok([&](Done d) { repo().setMeta("theme", "dark", d); });
  // Enqueueing while inactive still reports success; the entry is simply dropped and the notifier
  // is not called.
  ok([&](Done d) { store_->enqueueOutbox({"images", "h1", OutboxOp::kUpsert, 1}, d); });
  EXPECT_TRUE(list().empty());
  EXPECT_EQ(notified_.load(), 0);

  store_->setSyncActive(true);
  // Active sync puts a different repository in front, the one that records entries.
  EXPECT_NE(&repo(), static_cast<ProjectRepository*>(&store_->localRepository()));
  ok([&](Done d) { store_->enqueueOutbox({"images", "h1", OutboxOp::kUpsert, 1}, d); });
  EXPECT_EQ(list().size(), 1u);
  // Just the one entry that was recorded is reported; the calls made while sync was inactive add
  // nothing.
  EXPECT_EQ(notified_.load(), 1);

  // An operation started on the outbox repository records nothing once sync
  // has stopped by the time it runs.
  store_->setSyncActive(false);
  // h2 is dropped but h1 stays listed, so turning sync off stops recording without clearing what
  // is already there.
  ok([&](Done d) { store_->enqueueOutbox({"images", "h2", OutboxOp::kUpsert, 1}, d); });
  EXPECT_EQ(list().size(), 1u);
}

TEST_F(Outbox, ActivationIsReportedWithoutWaiting) {
  std::vector<bool> seen;
  // `seen` has no lock and is checked straight after the calls, so the listener must have run
  // inside setSyncActive(), once per change and in order.
  store_->setSyncActivationListener([&](bool active) { seen.push_back(active); });
  store_->setSyncActive(true);
  store_->setSyncActive(false);
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(store_->syncActive());
}

TEST_F(Outbox, TheSyncEngineOperations) {
  store_->setSyncActive(true);
  // "b" goes in before "a", so that the listing below can only match if it is sorted.
  for (const char* id : {"b", "a"}) ok([&](Done d) { store_->enqueueOutbox({"tasks", id, OutboxOp::kUpsert, 1}, d); });
  ok([&](Done d) { store_->enqueueOutbox({"projects", "z", OutboxOp::kDelete, 2}, d); });
  ok([&](Done d) { store_->enqueueOutbox({"kv_settings", "theme", OutboxOp::kUpsert, 3}, d); });

  std::vector<std::string> keys;
  for (const auto& e : list()) keys.push_back(e.table + "/" + e.entityId);
  // Sorted by table and then by entity id, not by the order of recording.
  EXPECT_EQ(keys, (std::vector<std::string>{"kv_settings/theme", "projects/z", "tasks/a", "tasks/b"}));

  auto one = testing::awaitResult<std::optional<OutboxEntry>>([&](auto d) { store_->getOutboxEntry("projects", "z", d); });
  ASSERT_TRUE(one.ok() && one.value());
  EXPECT_EQ(*one.value(), (OutboxEntry{"projects", "z", OutboxOp::kDelete, 2}));
  auto none = testing::awaitResult<std::optional<OutboxEntry>>([&](auto d) { store_->getOutboxEntry("tasks", "z", d); });
  // An entry that does not exist is a good result without a value, not an error.
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value());

  ok([&](Done d) { store_->deleteOutboxEntry("projects", "z", d); });
  // "never" has no entry; deleting it must not fail the operation or keep the other two from
  // going.
  ok([&](Done d) { store_->deleteOutboxEntries({{"tasks", "a"}, {"tasks", "b"}, {"tasks", "never"}}, d); });
  // Of the four entries one was deleted alone and two together, which leaves kv_settings/theme.
  EXPECT_EQ(list().size(), 1u);
  clear();
  EXPECT_TRUE(list().empty());
}

TEST_F(Outbox, EntriesSurviveReopeningAndImportClearsThem) {
  store_->setSyncActive(true);
  ok([&](Done d) { repo().upsertFolder(testing::makeFolder("f1", 1), d); });
  // The new store is opened before the assignment destroys the old one, so both are open on the
  // file for a moment. The new one gets neither the notifier nor the warnings sink.
  store_ = testing::openStore(dir_.db(), &clock_);
  store_->setSyncActive(true);
  EXPECT_EQ(list().size(), 1u);
  // The import goes through the recording repository, so this also shows that the import leaves no
  // entries of its own.
  ok([&](Done d) { repo().importRows({}, d); });
  EXPECT_TRUE(list().empty());
}

TEST(OutboxEntryJson, MalformedStoredEntriesAreSkippedWithAWarning) {
  TempDir dir;
  testing::Warnings warnings;
  auto store = testing::openStore(dir.db(), nullptr, &warnings);
  store->setSyncActive(true);
  // This goes first because it proves that the outbox table exists and accepts entries before the
  // raw insert below relies on it.
  ASSERT_TRUE(await([&](Done d) { store->enqueueOutbox({"tasks", "ok", OutboxOp::kUpsert, 1}, d); }).ok());
  {
    testing::RawDb raw(dir.db());
    // The column name is quoted because TABLE is an SQL keyword. The JSON itself is valid; only
    // its operation is unknown, so the row has to be refused when it is read as an entry.
    raw.exec(R"(INSERT INTO outbox ("table", entityId, json) VALUES ('tasks', 'bad', '{"op": "explode"}'))");
  }
  auto r = testing::awaitResult<std::vector<OutboxEntry>>([&](auto d) { store->listOutbox(d); });
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().size(), 1u);
  EXPECT_EQ(r.value()[0].entityId, "ok");
  // The warning has to name the entity, and there must be one for the one skipped row.
  EXPECT_EQ(warnings.countContaining("bad"), 1u);
}

TEST(SyncedMetaKeys, FollowTheUserOrStayOnTheDevice) {
  // Order keys are matched with what follows the colon: "taskOrder:p1" is synced, but the bare
  // "taskOrder" in the list below is not.
  for (const char* key : {"theme", "language", "allTasksViewSettings", "showTaskContext", "colors", "notifications",
                          "canvasSnap", "onboardingBasicDone", "onboardingAdvancedDone", "projectOrder",
                          "taskOrder:p1", "folderOrder:root", "folderOrder:f1"}) {
    EXPECT_TRUE(isSyncedMetaKey(key)) << key;
  }
  // "Theme" is here because matching is case-sensitive; only "theme" is synced.
  for (const char* key : {"activeProjectId", "activeView", "timezone", "taskPanelCollapsed", "pushEnabled", "mcp",
                          "sync:cursor", "sync:bootstrapped", "images-storage-migrated", "taskOrder", "Theme"}) {
    EXPECT_FALSE(isSyncedMetaKey(key)) << key;
  }
}

}  // namespace
}  // namespace velmora::store
