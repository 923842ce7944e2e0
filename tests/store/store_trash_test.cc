// The trash: deleting projects and folders, restoring them and deleting them
// for good, in memory and in the database after a restart.
#include <gtest/gtest.h>

#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// Moves projects and folders between the live and the trashed lists of the store and checks where
// they end up. Trashing stamps deletedAt and takes an item out of the live list, restoring puts it
// back at the end of its siblings, and permanent deletion removes the rows. The tests start from
// an empty hydrated store, look at h.state() after the actions, and then usually restart the
// harness to see that the file gives the same picture. Where loaded data cannot show enough, they
// query the database directly.
class StoreTrashTest : public ::testing::Test {
 protected:
  TempDir dir;
  StoreHarness h{dir.path()};
  void SetUp() override { h.hydrate(); }

  // A project is created at the root and then moved, so this takes two store actions. With nullopt
  // it stays at the root. Creating also opens the project, so the last one made is the active one.
  std::string projectIn(const std::string& name, const std::optional<std::string>& folder) {
    std::string id = h.store().addProject(name);
    if (folder) h.store().moveProjectToFolder(id, folder);
    return id;
  }
  std::vector<std::string> liveFolderIds() { return idsOf(h.state().folders); }
};

TEST_F(StoreTrashTest, DeletingTheOpenProjectClearsItAndShowsTheDashboard) {
  const std::string keep = h.store().addProject("Keep");
  const std::string open = h.store().addProject("Open");
  // The rest of the test depends on this: adding a project opens it, so the deletion below hits
  // the active project.
  ASSERT_EQ(h.state().settings.activeProjectId, open);
  h.store().addTask(open, "t1", "kept with the project", "m1");
  // Sets the deletion five milliseconds after the creation, so deletedAt cannot match by accident.
  h.clock().advance(5);
  h.store().deleteProject(open);
  EXPECT_EQ(idsOf(h.state().projects), std::vector<std::string>{keep});
  ASSERT_EQ(h.state().trashedProjects.size(), 1u);
  EXPECT_EQ(h.state().trashedProjects[0].deletedAt, TriState<int64_t>(h.clock().nowMs()));
  EXPECT_FALSE(h.state().settings.activeProjectId.has_value());
  EXPECT_EQ(h.state().settings.activeView, ViewName::kDashboard);

  h.store().deleteProject(open);  // already trashed: nothing
  h.restart();
  EXPECT_EQ(idsOf(h.state().trashedProjects), std::vector<std::string>{open});
  // The tasks stay attached to a trashed project and are loaded with it.
  EXPECT_EQ(h.state().trashedProjects[0].tasks.size(), 1u);
  EXPECT_FALSE(h.state().settings.activeProjectId.has_value());
  EXPECT_EQ(h.state().settings.activeView, ViewName::kDashboard);
}

TEST_F(StoreTrashTest, CascadeTrashesTheSubtreeAndItsProjectsWithOneInstant) {
  const std::string top = h.store().addFolder("Top", std::nullopt);
  const std::string mid = h.store().addFolder("Mid", top);
  const std::string low = h.store().addFolder("Low", mid);
  const std::string aside = h.store().addFolder("Aside", std::nullopt);
  const std::string inTop = projectIn("in top", top);
  const std::string inLow = projectIn("in low", low);
  const std::string outside = projectIn("outside", aside);
  // The project made last, outside the subtree, would otherwise be the open one. This one sits two
  // folders below the deleted folder, so clearing it requires looking through the whole subtree.
  h.store().setActiveProject(inLow);
  h.clock().advance(7);
  h.store().deleteFolder(top, FolderDeleteMode::kCascade);
  EXPECT_EQ(liveFolderIds(), std::vector<std::string>{aside});
  // Parents come before their children in the trash: top, mid, low.
  EXPECT_EQ(idsOf(h.state().trashedFolders), (std::vector<std::string>{top, mid, low}));
  EXPECT_EQ(idsOf(h.state().projects), std::vector<std::string>{outside});
  EXPECT_EQ(idsOf(h.state().trashedProjects), (std::vector<std::string>{inTop, inLow}));
  EXPECT_FALSE(h.state().settings.activeProjectId.has_value());
  EXPECT_EQ(h.state().settings.activeView, ViewName::kDashboard);
  // The clock has not moved since the deletion, so this is the one instant that the three folders
  // and both projects must share.
  const int64_t at = h.clock().nowMs();
  for (const auto& f : h.state().trashedFolders) EXPECT_EQ(f.deletedAt, TriState<int64_t>(at));
  for (const auto& p : h.state().trashedProjects) EXPECT_EQ(p.deletedAt, TriState<int64_t>(at));

  h.restart();
  EXPECT_EQ(idsOf(h.state().trashedFolders).size(), 3u);
  EXPECT_EQ(h.state().trashedProjects.size(), 2u);
  EXPECT_EQ(findFolderIn(h.state().trashedFolders, low)->parentId, mid);  // kept for the trash view
}

TEST_F(StoreTrashTest, DetachMovesChildrenUpAfterTheParentsOtherChildren) {
  const std::string parent = h.store().addFolder("P", std::nullopt);
  const std::string sibling = h.store().addFolder("Sibling", parent);
  const std::string doomed = h.store().addFolder("A", parent);
  const std::string c1 = h.store().addFolder("C1", doomed);
  const std::string c2 = h.store().addFolder("C2", doomed);
  // Created after the doomed folder on purpose. If the children took over its place, the order
  // would be sibling, c1, c2, later; appending them gives sibling, later, c1, c2.
  const std::string later = h.store().addFolder("Later sibling", parent);
  const std::string project = projectIn("in A", doomed);
  h.store().deleteFolder(doomed, FolderDeleteMode::kDetach);

  // Reads the state anew on each call, so it can be used again after the restart. A root folder
  // has no parentId and never matches an id.
  auto childrenOf = [&](const std::string& id) {
    std::vector<std::string> out;
    for (const auto& f : h.state().folders)
      if (f.parentId == id) out.push_back(f.id);
    return out;
  };
  EXPECT_EQ(childrenOf(parent), (std::vector<std::string>{sibling, later, c1, c2}));
  EXPECT_EQ(findIn(h.state().projects, project)->folderId, parent);
  // The detached folder itself goes to the trash and still knows its parent, which is what a later
  // restore goes by.
  EXPECT_EQ(findFolderIn(h.state().trashedFolders, doomed)->parentId, parent);

  h.restart();
  EXPECT_EQ(childrenOf(parent), (std::vector<std::string>{sibling, later, c1, c2}));
  EXPECT_EQ(findIn(h.state().projects, project)->folderId, parent);
  EXPECT_EQ(idsOf(h.state().trashedFolders), std::vector<std::string>{doomed});
}

TEST_F(StoreTrashTest, RestoringIntoATrashedParentGoesToTheRootAndTheEnd) {
  const std::string folder = h.store().addFolder("F", std::nullopt);
  const std::string sub = h.store().addFolder("Sub", folder);
  const std::string inside = projectIn("inside", folder);
  const std::string other = h.store().addProject("other");
  h.store().deleteFolder(folder, FolderDeleteMode::kCascade);
  // The old folder F is still in the trash, so the project cannot go back there and lands at the
  // root. It also loses its former place before the other project and comes last.
  h.store().restoreProject(inside);
  // The same rule for folders: restoring a child does not bring its trashed parent back with it.
  h.store().restoreFolder(sub);
  EXPECT_EQ(idsOf(h.state().projects), (std::vector<std::string>{other, inside}));
  EXPECT_FALSE(findIn(h.state().projects, inside)->folderId.has_value());
  EXPECT_FALSE(findFolderIn(h.state().folders, sub)->parentId.has_value());
  // After a restore the field is an explicit null, which TriState keeps apart from absent.
  EXPECT_TRUE(findIn(h.state().projects, inside)->deletedAt.isNull());

  h.restart();
  EXPECT_EQ(idsOf(h.state().projects), (std::vector<std::string>{other, inside}));
  EXPECT_FALSE(findIn(h.state().projects, inside)->folderId.has_value());
  EXPECT_EQ(liveFolderIds(), std::vector<std::string>{sub});
  EXPECT_FALSE(findFolderIn(h.state().folders, sub)->parentId.has_value());
}

TEST_F(StoreTrashTest, RestoringIntoALiveParentReturnsAsItsLastChild) {
  const std::string parent = h.store().addFolder("P", std::nullopt);
  const std::string a = h.store().addFolder("A", parent);
  const std::string b = h.store().addFolder("B", parent);
  // The folder has no children, so detaching moves nothing; it just puts A in the trash while P
  // stays live.
  h.store().deleteFolder(a, FolderDeleteMode::kDetach);
  h.store().restoreFolder(a);
  h.store().restoreFolder(a);  // no longer in the trash: nothing
  EXPECT_EQ(findFolderIn(h.state().folders, a)->parentId, parent);
  h.restart();
  std::vector<std::string> children;
  for (const auto& f : h.state().folders)
    if (f.parentId == parent) children.push_back(f.id);
  // A was created first but returns behind B, and the repeated restore above added no second copy.
  EXPECT_EQ(children, (std::vector<std::string>{b, a}));
}

TEST_F(StoreTrashTest, PermanentlyDeleteFolderTakesItsTrashedSubtreeButNotRestoredProjects) {
  const std::string top = h.store().addFolder("Top", std::nullopt);
  const std::string sub = h.store().addFolder("Sub", top);
  const std::string p1 = projectIn("p1", sub);
  const std::string p2 = projectIn("p2", top);
  const std::string elsewhere = h.store().addProject("elsewhere");
  // Trashed on its own and never inside Top, so it must survive the permanent deletion of that
  // folder.
  h.store().deleteProject(elsewhere);
  h.store().deleteFolder(top, FolderDeleteMode::kCascade);
  // Top is in the trash, so p2 comes back without a folder. That takes it out of the subtree
  // deleted below, although it was trashed along with it.
  h.store().restoreProject(p2);  // back at the root
  h.store().addTask(p1, "t1", "goes too", "m1");  // p1 is trashed: nothing
  // Removes Top, its trashed subfolder Sub and p1 inside Sub, and leaves p2 and the separately
  // trashed project alone.
  h.store().permanentlyDeleteFolder(top);
  EXPECT_TRUE(h.state().trashedFolders.empty());
  EXPECT_EQ(idsOf(h.state().trashedProjects), std::vector<std::string>{elsewhere});
  EXPECT_EQ(idsOf(h.state().projects), std::vector<std::string>{p2});

  h.restart();
  EXPECT_TRUE(h.state().trashedFolders.empty());
  EXPECT_EQ(idsOf(h.state().trashedProjects), std::vector<std::string>{elsewhere});
  EXPECT_EQ(idsOf(h.state().projects), std::vector<std::string>{p2});
  // Asks the table itself, because a row that the load merely skipped would look the same in the
  // state.
  RawDb raw(databasePath(dir.path()));
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM projects WHERE id = ?", {p1}), "0");
}

TEST_F(StoreTrashTest, EmptyTrashDeletesEverythingAndWritesNothingWhenEmpty) {
  const std::string path = databasePath(dir.path());
  // Writes left over from opening and hydrating must finish before the triggers exist, or they
  // would be counted.
  h.settle();
  {
    RawDb raw(path);
    // This has to run before countWrites(): its own CREATE TABLE has IF NOT EXISTS and reuses the
    // table, while this plain one would fail if the table were already there.
    raw.exec("CREATE TABLE write_log (tbl TEXT, id TEXT)");
    // countWrites() logs inserts and updates but no deletions, so these triggers add them. Just
    // the number of rows matters, hence the fixed '-' in place of an id.
    for (const char* t : {"projects", "tasks", "folders", "meta"})
      raw.exec(std::string("CREATE TRIGGER log_del_") + t + " AFTER DELETE ON " + t +
               " BEGIN INSERT INTO write_log VALUES ('" + t + "', '-'); END");
  }
  countWrites(path, "projects");
  countWrites(path, "folders");
  h.store().emptyTrash();
  h.settle();
  // Counts over the whole log: with nothing in the trash, the call may not even touch a row.
  EXPECT_EQ(RawDb(path).scalar("SELECT count(*) FROM write_log"), "0");

  const std::string f = h.store().addFolder("F", std::nullopt);
  const std::string p = projectIn("p", f);
  h.store().addTask(p, "t1", "task", "m1");
  h.store().deleteFolder(f, FolderDeleteMode::kCascade);
  h.store().emptyTrash();
  EXPECT_TRUE(h.state().trashedProjects.empty());
  EXPECT_TRUE(h.state().trashedFolders.empty());
  h.restart();
  EXPECT_TRUE(h.state().trashedProjects.empty());
  EXPECT_TRUE(h.state().trashedFolders.empty());
  // The task was never deleted by itself; its row has to go together with its project.
  EXPECT_EQ(RawDb(path).scalar("SELECT count(*) FROM tasks"), "0");
}

TEST_F(StoreTrashTest, PermanentlyDeletingALiveProjectIsRefused) {
  const std::string live = h.store().addProject("Live");
  // Permanent deletion works from the trash, so a project that has not been trashed first stays,
  // in memory and in the file.
  h.store().permanentlyDeleteProject(live);
  h.restart();
  EXPECT_EQ(idsOf(h.state().projects), std::vector<std::string>{live});
}

TEST_F(StoreTrashTest, FolderCyclesAreRefusedWithAWarning) {
  const std::string a = h.store().addFolder("A", std::nullopt);
  const std::string b = h.store().addFolder("B", a);
  const std::string c = h.store().addFolder("C", b);
  // The folders form a chain, a over b over c. Moving a into itself or below c would cut the chain
  // off from the root.
  h.store().moveFolderToFolder(a, a);
  h.store().moveFolderToFolder(a, c);
  // Both refusals share this prefix, so it is found twice, while the two reasons below appear once
  // each.
  EXPECT_EQ(h.logsContaining("[store] moveFolderToFolder: cycle prevented"), 2u);
  EXPECT_EQ(h.logsContaining("Cannot move a folder into itself"), 1u);
  EXPECT_EQ(h.logsContaining("Cannot move a folder into its own descendant"), 1u);
  EXPECT_FALSE(findFolderIn(h.state().folders, a)->parentId.has_value());
  // The target nullopt means the root, which can never close a cycle, so this move goes through
  // and b stays under a.
  h.store().moveFolderToFolder(c, std::nullopt);
  h.restart();
  EXPECT_FALSE(findFolderIn(h.state().folders, c)->parentId.has_value());
  EXPECT_EQ(findFolderIn(h.state().folders, b)->parentId, a);
}

}  // namespace
}  // namespace velmora::store::testing

namespace velmora::store::testing {
namespace {

// A document edit still waiting for its debounced write when the project is
// trashed: the trashing is the row's last change, in the file and in the
// outbox entry that tells other devices.
TEST_F(StoreTrashTest, TheTrashTimeWinsOverAPendingDocumentWrite) {
  struct Case {
    const char* name;
    bool cascade;
  };
  // Both ways into the trash must keep the rule; a new folder and project per round keep the
  // rounds apart.
  for (const Case c : {Case{"deleteProject", false}, Case{"deleteFolder cascade", true}}) {
    SCOPED_TRACE(c.name);
    const std::string folder = h.store().addFolder("F", std::nullopt);
    const std::string id = projectIn("Doomed", folder);
    // Finishes the writes from creating the folder and project before sync is switched on.
    h.settle();
    h.db().setSyncActive(true);
    h.store().updateProjectContent(id, docOf({{"last words"}}));
    const int64_t editedAt = h.clock().nowMs();
    // Moves the clock without running the loop, so the edit is still queued when the project is
    // trashed, with trashedAt = editedAt + 40.
    h.clock().advance(40);
    const int64_t trashedAt = h.clock().nowMs();
    if (c.cascade) {
      h.store().deleteFolder(folder, FolderDeleteMode::kCascade);
    } else {
      h.store().deleteProject(id);
    }
    // Trashing must take over the queued document; otherwise the debounced write would come later
    // and change the row again.
    EXPECT_FALSE(h.store().hasPendingWrite(id));
    // Gives a leftover write the time to fire, so it would show up in the checks below.
    h.advance(kWriteDebounceMs);

    std::optional<OutboxEntry> outbox;
    h.db().getOutboxEntry(std::string(kOutboxProjects), id, [&](Result<std::optional<OutboxEntry>> r) {
      if (r.ok()) outbox = r.value();
    });
    // The answer arrives through the loop, so outbox stays empty until this has run; the callback
    // also writes to a local of this round.
    h.settle();
    ASSERT_TRUE(outbox);
    EXPECT_EQ(outbox->updatedAt, trashedAt);
    EXPECT_GT(trashedAt, editedAt);
    const LoadedData onDisk = h.stored();
    const Project* stored = findIn(onDisk.trashedProjects, id);
    ASSERT_NE(stored, nullptr);
    // The unsaved edit is not lost: the trashed row holds the last text as well as the trash time.
    EXPECT_EQ(stored->content, docOf({{"last words"}}));
    EXPECT_GE(stored->updatedAt, trashedAt);
    EXPECT_EQ(stored->deletedAt, TriState<int64_t>(trashedAt));
    // Memory and file must agree on the stamp.
    EXPECT_EQ(findIn(h.state().trashedProjects, id)->updatedAt, stored->updatedAt);
    // Switched off again so that the next round also creates its folder and project with sync off.
    h.db().setSyncActive(false);
  }
}

}  // namespace
}  // namespace velmora::store::testing
