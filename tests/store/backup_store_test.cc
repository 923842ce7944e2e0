// The store's backup actions on real database files: exporting after the
// pending edits, importing into a store that holds other data, the reload
// that leaves nothing of the old data in memory, and failed imports that
// leave everything as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/command_registry.h"
#include "app/store/backup_commands.h"
#include "app/store/store_commands.h"
#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// 14 March 2026, the last millisecond of the day in Moscow (UTC+3).
constexpr int64_t kMarch14EndMoscow = 1773521999999;

std::string exportFrom(StoreHarness& h) {
  std::optional<Result<std::string>> text;
  h.store().exportBackup([&](Result<std::string> r) { text = std::move(r); });
  h.settle();
  EXPECT_TRUE(text && text->ok()) << (text && !text->ok() ? text->message() : "no reply");
  return text && text->ok() ? text->value() : "";
}

// The mirror state without what a device keeps for itself or counts.
Json comparable(const StoreState& state) {
  Json j = stateMirrorJson(state);
  for (const char* local : {"remoteSyncTick", "mcp", "language"}) j.erase(local);
  return j;
}

class BackupStoreTest : public ::testing::Test {
 protected:
  // Folders live and trashed, a document with three ordered tasks (one due on
  // a day), a board, a trashed project, settings and the bridge switched on,
  // in Moscow; the last document edit still waits in the debounce.
  void fillSource(StoreHarness& h) {
    ProjectStore& s = h.store();
    s.setTimezone("Europe/Moscow");
    const std::string work = s.addFolder("Work", std::nullopt);
    s.addFolder("Sub", work);
    const std::string old = s.addFolder("Old", std::nullopt);
    s.deleteFolder(old, FolderDeleteMode::kCascade);
    plan_ = s.addProject("Plan");
    s.moveProjectToFolder(plan_, work);
    s.updateProjectContent(plan_, docOf({{"one", "t1", "m1"}, {"two", "t2", "m2"}, {"three", "t3", "m3"}}));
    for (const char* id : {"t1", "t2", "t3"}) s.addTask(plan_, id, std::string("task ") + id, std::string("m") + id[1]);
    s.reorderTasks(plan_, {"t3", "t1", "t2"});
    TaskPatch due;
    due.dueDate = kMarch14EndMoscow;
    due.dueHasTime = false;
    s.updateTaskDetails(plan_, "t1", due);
    s.addProject("Board", ProjectKind::kCanvas);
    const std::string gone = s.addProject("Gone");
    s.deleteProject(gone);
    s.setTheme(Theme::kDark);
    ASSERT_TRUE(s.setColors(Json{{"overdue", "#ff0000"}}).ok());
    ASSERT_TRUE(s.setMcpSettings(Json{{"enabled", true}, {"token", "secret-token"}}).ok());
    h.advance(kWriteDebounceMs);
    s.updateProjectContent(plan_, docOf({{"the last edit"}}));
  }

  TempDir sourceDir_, targetDir_;
  std::string plan_;
};

TEST_F(BackupStoreTest, ARoundTripReplacesTheOtherStoresDataAndNothingOfItSurvives) {
  StoreHarness source(sourceDir_.path());
  source.hydrate();
  fillSource(source);
  const std::string text = exportFrom(source);
  EXPECT_EQ(text.find("secret-token"), std::string::npos);
  // What the source's database holds, in the order a start reads it.
  source.restart();

  StoreHarness target(targetDir_.path(), kT0 + 60'000);
  target.hydrate();
  target.store().setTimezone("America/New_York");
  const std::string local = target.store().addProject("Local only");
  target.settle();
  target.store().updateProjectContent(local, docOf({{"typed just before the import"}}));
  target.events.clear();

  ASSERT_TRUE(target.store().importBackup(text).ok());
  target.settle();

  EXPECT_EQ(comparable(target.state()), comparable(source.state()));
  const Project* plan = findIn(target.state().projects, plan_);
  ASSERT_NE(plan, nullptr);
  const Json* planDocument = target.store().contentOf(plan_);
  ASSERT_NE(planDocument, nullptr);
  EXPECT_EQ(*planDocument, docOf({{"the last edit"}}));
  EXPECT_EQ(plan->tasks[1].dueDate, kMarch14EndMoscow) << "the day does not shift in New York";
  EXPECT_EQ(target.state().settings.timezone, "Europe/Moscow");
  EXPECT_EQ(target.state().settings.mcp, McpSettings{}) << "the bridge comes back switched off";
  EXPECT_EQ(target.state().trashedProjects.size(), 1u);
  EXPECT_EQ(target.state().trashedFolders.size(), 1u);

  // The pages get the whole new state, then are told to reload.
  ASSERT_GE(target.events.size(), 2u);
  EXPECT_EQ(target.events[target.events.size() - 2].first, "store:changed");
  EXPECT_TRUE(target.events[target.events.size() - 2].second.contains("replacedAll"));
  EXPECT_EQ(target.events.back().first, "app:reload");

  // The edit that was waiting in the debounce belonged to the old data.
  target.advance(10 * kWriteDebounceMs);
  EXPECT_EQ(findIn(target.stored().projects, local), nullptr);
  target.restart();
  EXPECT_EQ(comparable(target.state()), comparable(source.state()));
}

TEST_F(BackupStoreTest, AFailedImportChangesNothingAndLosesNoPendingEdit) {
  StoreHarness h(targetDir_.path());
  h.hydrate();
  const std::string id = h.store().addProject("Mine");
  h.settle();
  const std::string good = exportFrom(h);
  h.store().updateProjectContent(id, docOf({{"still typing"}}));
  const Json before = stateMirrorJson(h.state());
  h.events.clear();

  // Bad files, and a good one that the database refuses halfway through.
  RawDb(targetDir_.db())
      .exec("CREATE TRIGGER refuse BEFORE INSERT ON folders BEGIN SELECT RAISE(ABORT, 'injected'); END");
  Json withFolder = Json::parse(good);
  withFolder["folders"].push_back({{"id", "f"}, {"name", "F"}});
  const std::string files[] = {"{", R"({"schemaVersion": 2})", R"({"projects": ["x"]})", withFolder.dump()};
  for (const std::string& file : files) {
    EXPECT_FALSE(h.store().importBackup(file).ok()) << file.substr(0, 40);
    h.settle();
    EXPECT_EQ(stateMirrorJson(h.state()), before);
    EXPECT_TRUE(h.eventsNamed("app:reload").empty());
  }
  h.advance(kWriteDebounceMs);
  EXPECT_EQ(findIn(h.stored().projects, id)->content, docOf({{"still typing"}}));
}

TEST_F(BackupStoreTest, ARemoteMergeReadBeforeTheImportDoesNotBringTheOldDataBack) {
  StoreHarness h(targetDir_.path());
  h.hydrate();
  h.store().addProject("Old");
  h.settle();
  const std::string text = R"({"projects": [{"id": "new", "name": "New", "content": {"type": "doc"},
    "createdAt": 1, "updatedAt": 1}], "meta": {"timezone": "UTC"}})";

  Status merged = Status::Ok();
  h.store().applyRemoteSync([&](const Status& s) { merged = s; });  // its load is queued first
  ASSERT_TRUE(h.store().importBackup(text).ok());
  h.settle();
  EXPECT_FALSE(merged.ok());
  ASSERT_EQ(h.state().projects.size(), 1u);
  EXPECT_EQ(h.state().projects[0].id, "new");
}

TEST_F(BackupStoreTest, AnImportWithoutLiveProjectsGetsTheDemoProjectsAsAStartWould) {
  StoreHarness h(targetDir_.path());
  h.hydrate();
  h.store().addProject("Old");
  ASSERT_TRUE(h.store().importBackup(R"({"projects": [], "folders": [], "tasks": [], "meta": {}})").ok());
  h.settle();
  ASSERT_EQ(h.state().projects.size(), 7u);
  EXPECT_EQ(h.state().projects[0].id, "proj-ws");
  EXPECT_FALSE(h.state().settings.timezone.empty()) << "the device's zone is pinned as at a first start";
}

TEST_F(BackupStoreTest, TheCommandsExportAndImport) {
  StoreHarness h(targetDir_.path());
  h.hydrate();
  core::CommandRegistry registry;
  registerStoreCommands(registry, h.store());
  h.store().addProject("Via commands");

  std::optional<core::InvokeResult> exported;
  registry.invokeAsync("exportBackup", Json::object(), [&](core::InvokeResult r) { exported = std::move(r); });
  h.settle();
  ASSERT_TRUE(exported && exported->ok) << (exported ? exported->error : "no reply");
  ASSERT_TRUE(exported->result.is_string());
  const std::string text = exported->result.get<std::string>();
  EXPECT_NE(text.find("Via commands"), std::string::npos);

  struct Case {
    Json args;
    std::string error;  // empty: succeeds
  } cases[] = {
      {Json::object(), "missing"},
      {{{"text", 42}}, "text"},
      {{{"text", R"({"schemaVersion": 1.5})"}}, "Invalid backup: schemaVersion 1.5 is not a valid version."},
      {{{"text", text}}, ""},
  };
  for (const Case& c : cases) {
    core::InvokeResult r = registry.invoke("importBackup", c.args);
    h.settle();
    if (c.error.empty()) {
      EXPECT_TRUE(r.ok) << r.error;
    } else {
      EXPECT_FALSE(r.ok) << c.args.dump();
      EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
  }
  EXPECT_EQ(h.state().projects.back().name, "Via commands");
}

}  // namespace
}  // namespace velmora::store::testing
