// Hydration, the remote merge, the demo projects and the fixed ids of daily
// notes and demo projects when their records lie in the trash.
#include <gtest/gtest.h>

#include "app/shell/time_zone.h"
#include "app/store/seed_projects.h"
#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// Listed in the order initSeedData creates the projects, and compared as an ordered list with both
// the state in memory and the stored rows. The tests below also index by it: projects[1] is
// proj-ma, projects[2] is proj-api and projects[6] is proj-ur, so a reordering breaks those checks
// too.
const std::vector<std::string> kDemoIds = {"proj-ws", "proj-ma", "proj-api", "proj-dd",
                                           "proj-ec", "proj-ci", "proj-ur"};

// Both calls are made before the loop runs, so the second arrives while the first load is still
// under way. Each adds its own completion to the counter, which shows that joining a running load
// does not swallow a callback: two completions, one load started.
TEST(StoreHydrateTest, ConcurrentCallsShareOneLoadAndALaterCallDoesNothing) {
  TempDir dir;
  StoreHarness h(dir.path());
  int completions = 0;
  h.store().hydrate([&](const Status& s) { completions += s.ok(); });
  h.store().hydrate([&](const Status& s) { completions += s.ok(); });
  // Hydration finishes only through the event loop, so nothing is visible until settle() has run
  // it.
  EXPECT_FALSE(h.state().hydrated);
  h.settle();
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(h.store().hydrationLoadsStarted(), 1);
  EXPECT_TRUE(h.state().hydrated);

  // No settle() follows this call, so the count can reach 3 only if the completion runs inside
  // hydrate() itself.
  h.store().hydrate([&](const Status& s) { completions += s.ok(); });
  EXPECT_EQ(completions, 3);  // at once
  EXPECT_EQ(h.store().hydrationLoadsStarted(), 1);
  // Must be an ASSERT: calling back() on an empty list below would be undefined.
  ASSERT_FALSE(h.eventsNamed("store:changed").empty());
  EXPECT_TRUE(h.eventsNamed("store:changed").back().contains("replacedAll"));
}

// Two harnesses in turn open the same directory. The inner scope destroys the first before the
// second starts, so what the second sees came from the file and not from shared memory.
TEST(StoreHydrateTest, FirstStartPinsTheDeviceZoneAndMirrorsTheTheme) {
  TempDir dir;
  {
    StoreHarness h(dir.path());
    h.hydrate();
    EXPECT_EQ(h.state().settings.timezone, shell::deviceTimeZone());
    EXPECT_EQ(h.themeMirror, "system");
    // Nothing settles after these two setters. The second harness can find dark and Asia/Tokyo
    // only if both writes have reached the file by the time the first harness is gone.
    h.store().setTheme(Theme::kDark);
    h.store().setTimezone("Asia/Tokyo");
    EXPECT_EQ(h.themeMirror, "dark");
  }
  StoreHarness h(dir.path());
  h.hydrate();
  EXPECT_EQ(h.state().settings.timezone, "Asia/Tokyo");  // a stored zone is kept
  EXPECT_EQ(h.state().settings.theme, Theme::kDark);
  EXPECT_EQ(h.themeMirror, "dark");
}

// The schema version is used to make the load fail and then succeed on the same harness. The raw
// connection is closed at the end of each block, before the store works on the file again.
TEST(StoreHydrateTest, AFailedLoadSetsTheErrorAndARetryLoadsAgain) {
  TempDir dir;
  const std::string path = databasePath(dir.path());
  {
    RawDb raw(path);
    raw.exec("PRAGMA user_version = 99");
  }  // a newer program's file
  StoreHarness h(dir.path());
  Status result;
  h.store().hydrate([&](const Status& s) { result = s; });
  h.settle();
  EXPECT_FALSE(result.ok());
  // A failed load leaves the two flags apart: the error is set while hydrated stays false, which
  // tells a failure from a load that has not finished.
  EXPECT_TRUE(h.state().hydrationError);
  EXPECT_FALSE(h.state().hydrated);
  EXPECT_EQ(h.logsContaining("[store] hydrate failed"), 1u);

  {
    RawDb raw(path);
    raw.exec("PRAGMA user_version = 0");
  }
  // A finished failure is not shared the way a running load is: this call starts a second load,
  // hence the count of 2, and its success also clears the error flag.
  h.store().hydrate();
  h.settle();
  EXPECT_EQ(h.store().hydrationLoadsStarted(), 2);
  EXPECT_TRUE(h.state().hydrated);
  EXPECT_FALSE(h.state().hydrationError);
}

// Checks the demo data at three levels: the project and task records in memory, the highlights
// inside each document, and the rows read back from the file after settling.
TEST(StoreSeedTest, DemoProjectsCarryTheirTasksHighlightsAndTimes) {
  TempDir dir;
  StoreHarness h(dir.path());
  h.hydrate();
  h.store().initSeedData();
  std::vector<std::string> ids;
  for (const auto& p : h.state().projects) ids.push_back(p.id);
  EXPECT_EQ(ids, kDemoIds);
  EXPECT_EQ(h.state().settings.activeProjectId, "proj-ws");

  const Project& ma = h.state().projects[1];
  EXPECT_EQ(ma.name, "Mobile App MVP");
  EXPECT_TRUE(ma.kind.isAbsent());
  // Demo times are offsets back from the harness start time kT0, so they can be compared exactly:
  // created 25 days before it, last updated 1 day before it.
  EXPECT_EQ(ma.createdAt, kT0 - 25 * kDayMs);
  EXPECT_EQ(ma.updatedAt, kT0 - 1 * kDayMs);
  ASSERT_EQ(ma.tasks.size(), 5u);
  EXPECT_EQ(ma.tasks[0].id, "ma-t1");
  EXPECT_EQ(ma.tasks[0].status, TaskStatus::kDone);
  // A demo task that is done takes its creation time as its completion time; the open task checked
  // below has no completion time at all.
  EXPECT_EQ(ma.tasks[0].completedAt, ma.tasks[0].createdAt);
  EXPECT_EQ(ma.tasks[4].text, "Design onboarding screens");
  EXPECT_EQ(ma.tasks[4].createdAt, kT0 - 15 * kDayMs);
  EXPECT_FALSE(ma.tasks[4].completedAt.has_value());
  EXPECT_TRUE(ma.tasks[4].updatedAt.isAbsent());

  // Every task's highlight is in its document, in a list of the right kind.
  for (const Project& p : h.state().projects) {
    const Json content = h.content(p.id);
    const std::string dump = content.dump();
    for (const Task& t : p.tasks) {
      // Searches the serialized text, so it needs taskId directly followed by markId with no space
      // between. For ma-t1 the text begins "taskId":"ma-t1","markId":" and goes on with that
      // task's own mark id. Changing the member order of the mark's attributes breaks this check
      // even if the data is right.
      EXPECT_NE(dump.find("\"taskId\":\"" + t.id + "\",\"markId\":\"" + t.markId + "\""), std::string::npos) << t.id;
      EXPECT_NE(dump.find("\"text\":\"" + t.text + "\""), std::string::npos) << t.id;
    }
    EXPECT_EQ(content["content"][0]["type"], "heading");
    EXPECT_EQ(content["content"].back()["type"], "blockquote");
    const bool ordered = dump.find("orderedList") != std::string::npos;
    // Holds in both directions: proj-ma must contain an ordered list and the other six must not.
    EXPECT_EQ(ordered, p.id == "proj-ma") << p.id;
  }
  EXPECT_EQ(h.content(h.state().projects[2].id)["content"][0]["content"][0]["text"], "API Integration Project");
  EXPECT_NE(h.content(h.state().projects[6].id).dump().find("\"level\":3"), std::string::npos);

  // The checks so far read the store's own state. From here the data comes from the file, so the
  // queued writes have to finish first.
  h.settle();
  LoadedData stored = h.stored();
  EXPECT_EQ(idsOf(stored.projects), kDemoIds);  // projectOrder written
  EXPECT_EQ(stored.settings.activeProjectId, "proj-ws");
  EXPECT_EQ(findIn(stored.projects, "proj-ec")->tasks.size(), 5u);
}

// After the deletions the trash holds eight projects, and seven once proj-ma is removed for good.
// Seeding must then bring six demos back from the trash and create only proj-ma anew, leaving Mine
// as the single trashed project.
TEST(StoreSeedTest, DemoProjectsReappearAfterEveryProjectWasDeletedWithoutDuplicatingTrashedIds) {
  TempDir dir;
  StoreHarness h(dir.path());
  h.hydrate();
  h.store().initSeedData();
  // Marks proj-ws with text the seed does not contain, so a restored project can be told from a
  // freshly seeded one. No debounce time passes before the restart, so the edit must reach the
  // file without it.
  h.store().updateProjectContent("proj-ws", docOf({{"my own notes"}}));
  const std::string mine = h.store().addProject("Mine");
  for (const std::string& id : kDemoIds) h.store().deleteProject(id);
  h.store().deleteProject(mine);
  h.store().permanentlyDeleteProject("proj-ma");  // one demo gone for good
  ASSERT_TRUE(h.state().projects.empty());

  h.restart();
  ASSERT_TRUE(h.state().projects.empty());
  h.store().initSeedData();  // the frame does this when no live project exists
  EXPECT_EQ(idsOf(h.state().projects), kDemoIds);
  EXPECT_EQ(idsOf(h.state().trashedProjects), std::vector<std::string>{mine});
  EXPECT_EQ(h.content("proj-ws"), docOf({{"my own notes"}}));  // restored, not replaced

  // A second load checks the rows themselves: a demo id left in the trash on disk would show up
  // again here even if memory looked right.
  h.restart();
  EXPECT_EQ(idsOf(h.state().projects), kDemoIds);
  EXPECT_EQ(idsOf(h.state().trashedProjects), std::vector<std::string>{mine});
}

// The id is built from the date key, 2026-03-14 giving daily-2026-03-14, so asking again for the
// same day finds the same record. That must hold whether the note is live or in the trash.
TEST(StoreDailyNoteTest, CreatesOnceAndRestoresATrashedNoteInsteadOfDuplicatingIt) {
  TempDir dir;
  StoreHarness h(dir.path());
  h.hydrate();
  // Falls back to an empty string here and in the later comparison, so having no active project
  // counts as unchanged. Creating a daily note must not switch the user to it.
  const std::string before = h.state().settings.activeProjectId.value_or("");
  const std::string id = h.store().ensureDailyNote("2026-03-14");
  EXPECT_EQ(id, "daily-2026-03-14");
  const Project* note = findIn(h.state().projects, id);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->dateKey.valueOr(""), "2026-03-14");
  EXPECT_EQ(note->name, "March 14, 2026");
  EXPECT_EQ(h.state().settings.activeProjectId.value_or(""), before);
  EXPECT_EQ(h.store().ensureDailyNote("2026-03-14"), id);
  EXPECT_EQ(h.state().projects.size(), 1u);

  h.store().updateProjectContent(id, docOf({{"what happened"}}));
  h.store().deleteProject(id);
  // Must take the trashed record back rather than create a second one with the same id. The
  // document is compared below because a new empty note would pass the id and count checks.
  EXPECT_EQ(h.store().ensureDailyNote("2026-03-14"), id);
  EXPECT_EQ(h.state().projects.size(), 1u);
  EXPECT_TRUE(h.state().trashedProjects.empty());
  EXPECT_EQ(h.content(id), docOf({{"what happened"}}));

  h.restart();
  EXPECT_EQ(idsOf(h.state().projects), std::vector<std::string>{id});
  EXPECT_TRUE(h.state().trashedProjects.empty());
}

// Runs the merge twice on the same open project, first with an unwritten edit and then without
// one, to show that the pending write is what holds the remote document back.
TEST(StoreRemoteSyncTest, TheOpenProjectWinsWhileItHasAPendingWrite) {
  TempDir dir;
  StoreHarness h(dir.path());
  h.hydrate();
  const std::string open = h.store().addProject("Open");
  const std::string other = h.store().addProject("Other");
  h.store().setActiveProject(open);
  // Finishes the store's own writes first, so none of them can land on top of the remote rows
  // stored next.
  h.settle();
  // Rows the sync engine stored underneath the store.
  {
    // A second connection to the same file stands in for the sync engine. The store under test
    // learns of these rows only when applyRemoteSync() is called.
    auto repoDb = openStore(databasePath(dir.path()), &h.clock());
    auto& repo = repoDb->getRepository();
    ASSERT_TRUE(await([&](Done d) { repo.updateProjectContent(open, docOf({{"remote open"}}), kT0, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.updateProjectContent(other, docOf({{"remote other"}}), kT0, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.setMeta("theme", "light", d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.setMeta("pushEnabled", true, d); }).ok());
  }
  h.store().updateProjectContent(open, docOf({{"typing"}}));
  const int64_t tick = h.state().remoteSyncTick;
  h.store().applyRemoteSync();
  // Drains the database and runs the loop without moving the clock. Using advance() here would let
  // the document timer fire, and the edit would no longer be pending when the merge looks.
  h.db().drain();
  h.loop().runPending();  // the merge runs before the debounce fires
  EXPECT_EQ(h.content(open), docOf({{"typing"}}));
  EXPECT_EQ(h.content(other), docOf({{"remote other"}}));
  // The open document kept its local text, so the editor has nothing to reload and the tick stays,
  // although the other project and the theme did change.
  EXPECT_EQ(h.state().remoteSyncTick, tick);
  EXPECT_EQ(h.state().settings.theme, Theme::kLight);
  EXPECT_FALSE(h.state().settings.pushEnabled);  // device-local, untouched
  EXPECT_EQ(h.themeMirror, "light");

  // Writes "typing" over the remote text and clears the pending state. The next remote row is
  // stored after that, so it is the newest and nothing protects the open project from it.
  h.advance(kWriteDebounceMs);
  {
    auto repoDb = openStore(databasePath(dir.path()), &h.clock());
    auto& repo = repoDb->getRepository();
    ASSERT_TRUE(await([&](Done d) { repo.updateProjectContent(open, docOf({{"remote again"}}), kT0, d); }).ok());
  }
  h.store().applyRemoteSync();
  h.settle();
  EXPECT_EQ(h.content(open), docOf({{"remote again"}}));
  EXPECT_EQ(h.state().remoteSyncTick, tick + 1);  // the open editor reloads
}

}  // namespace
}  // namespace velmora::store::testing

namespace velmora::store::testing {
namespace {

// Tasks without a stored order come back oldest first, whatever their ids:
// ids are random, so their order says nothing about when a task was made.
TEST(StoreTaskOrderTest, WithoutAStoredOrderTasksLoadOldestFirstAfterEveryKindOfReload) {
  // Creation order against id order: neither ascending nor descending.
  const std::vector<std::string> created = {"q7", "b2", "z9", "a1", "m5", "c3", "y8", "d4", "x0", "k6"};
  const char* reloads[] = {"restart", "remote sync", "backup import"};
  for (const char* reload : reloads) {
    SCOPED_TRACE(reload);
    // Each kind of reload gets its own directory and store, so no case sees the tasks of the one
    // before.
    TempDir dir;
    StoreHarness h(dir.path());
    h.hydrate();
    const std::string id = h.store().addProject("Tasks");
    for (const std::string& t : created) {
      // Gives each task a creation time one second after the last. With equal times the expected
      // order would not be determined by age.
      h.clock().advance(1000);
      h.store().addTask(id, t, "Task " + t, "m-" + t);
    }
    h.settle();
    if (std::string(reload) == "restart") {
      h.restart();
    } else if (std::string(reload) == "remote sync") {
      // Called without naming any rows, unlike the merge by named ids tested further down.
      h.store().applyRemoteSync();
      h.settle();
    } else {
      std::optional<Result<std::string>> text;
      h.store().exportBackup([&](Result<std::string> r) { text = std::move(r); });
      h.settle();
      // Checks both that the export called back and that it succeeded, since the import reads the
      // value on the next line.
      ASSERT_TRUE(text && text->ok());
      ASSERT_TRUE(h.store().importBackup(text->value()).ok());
      h.settle();
    }
    // Expects q7, b2, z9 and so on as created; sorting by id would start with a1, b2, c3.
    EXPECT_EQ(idsOf(findIn(h.state().projects, id)->tasks), created);
  }
}

}  // namespace
}  // namespace velmora::store::testing

namespace velmora::store::testing {
namespace {

// Rows a pull stored underneath the store, then merged by naming them: the
// result equals a full reload, and the change goes out entity by entity.
TEST(StoreRemoteSyncTest, NamedRowsMergeInPlaceAndMatchAFullReload) {
  TempDir dir;
  StoreHarness h(dir.path());
  h.hydrate();
  const std::string keep = h.store().addProject("Keep");
  const std::string other = h.store().addProject("Other");
  const std::string gone = h.store().addProject("Gone");
  h.store().setActiveProject(keep);
  h.store().addTask(keep, "k1", "first", "mk1");
  h.store().addTask(keep, "k2", "second", "mk2");
  h.store().addTask(other, "o1", "other's", "mo1");
  h.store().updateProjectContent(keep, docOf({{"before"}}));
  h.advance(kWriteDebounceMs);  // written: the open project holds nothing back
  const std::string before = h.content(keep).dump();
  ASSERT_FALSE(before.empty());

  // Holds only ids, not data. The merge has to look up each named row in the file, and a named id
  // whose row is gone, such as the deleted project or o1, means removal from memory.
  RemoteChanges changes;
  {
    auto pull = openStore(databasePath(dir.path()), &h.clock());
    auto& repo = pull->getRepository();
    Project added = newTextProject("Added remotely", kT0 + 5);
    added.id = "remote-p";
    // Copies k2 out of the first project and later stores it under the other one with the same id.
    // The merge must therefore take it out of its old project as well as add it to the new one.
    Task moved = *findIn(h.state().projects, keep)->findTask("k2");
    moved.text = "second, moved";
    Folder folder = newFolder("Remote folder", std::nullopt, kT0, kUntitledFolder);
    folder.id = "remote-f";
    ASSERT_TRUE(await([&](Done d) { repo.updateProjectMeta(other, {{"name", "Renamed remotely"}}, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.updateProjectContent(keep, docOf({{"remote edit"}}), kT0 + 9, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.upsertProject(added, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.deleteProject(gone, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.upsertTask(other, moved, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.deleteTask("o1", d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.upsertFolder(folder, d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.setMeta("theme", "dark", d); }).ok());
    ASSERT_TRUE(await([&](Done d) { repo.setMeta("pushEnabled", true, d); }).ok());
    changes.projects = {other, keep, "remote-p", gone};
    changes.tasks = {"k2", "o1"};
    changes.folders = {"remote-f"};
    changes.meta = {"theme", "pushEnabled"};
  }
  // Hydration has already sent an event with replacedAll, so the count is taken here and only
  // events sent by the merge are examined.
  const size_t eventsBefore = h.eventsNamed(std::string(kStoreChangedEvent)).size();
  const int64_t tick = h.state().remoteSyncTick;
  bool merged = false;
  h.store().applyRemoteSync(changes, [&](const Status& s) { merged = s.ok(); });
  h.settle();
  ASSERT_TRUE(merged);

  auto events = h.eventsNamed(std::string(kStoreChangedEvent));
  ASSERT_GT(events.size(), eventsBefore);
  for (size_t i = eventsBefore; i < events.size(); ++i) EXPECT_FALSE(events[i].contains("replacedAll"));
  EXPECT_EQ(h.state().remoteSyncTick, tick + 1);  // the open document changed underneath
  EXPECT_EQ(h.content(keep), docOf({{"remote edit"}}));
  EXPECT_EQ(h.state().settings.theme, Theme::kDark);
  EXPECT_FALSE(h.state().settings.pushEnabled);  // device-local

  // What a full reload would hold.
  auto summary = [](const StoreState& s) {
    // Reduces a state to what the two loads must agree on. Projects and tasks go into arrays, so
    // their order is compared too; of the trash only the size counts.
    Json out = Json::object();
    for (const Project& p : s.projects) {
      Json tasks = Json::array();
      for (const Task& t : p.tasks) tasks.push_back(toJson(t));
      out["projects"].push_back({{"record", toJson(p)}, {"tasks", tasks}});
    }
    for (const Folder& f : s.folders) out["folders"].push_back(toJson(f));
    out["trashed"] = s.trashedProjects.size();
    return out;
  };
  // Taken before the restart, which replaces the merged state with one loaded from the file.
  const Json merged_state = summary(h.state());
  h.restart();
  EXPECT_EQ(merged_state, summary(h.state()));
  EXPECT_EQ(findIn(h.state().projects, "remote-p")->name, "Added remotely");
  EXPECT_EQ(findIn(h.state().projects, gone), nullptr);
  // The task moved in and o1 was deleted, so k2 is the only one left.
  EXPECT_EQ(idsOf(findIn(h.state().projects, other)->tasks), std::vector<std::string>{"k2"});
}

}  // namespace
}  // namespace velmora::store::testing
