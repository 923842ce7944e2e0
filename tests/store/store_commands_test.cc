// The store through its commands: argument checks, the snapshot, and the
// store:changed deltas, which a mirror built by the documented rules must turn
// into exactly the snapshot.
#include "app/store/store_commands.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/core/command_registry.h"
#include "app/core/dispatcher.h"
#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// The page mirror's rules for one ListDelta.
void applyList(Json& list, const Json& delta) {
  // The order of the three steps matters: removal comes first, and "order" comes last because it
  // may name entries that "upsert" has just appended. Ids that are not in the list are passed
  // over.
  if (delta.contains("remove"))
    for (const Json& id : delta["remove"])
      for (auto it = list.begin(); it != list.end(); ++it)
        if ((*it)["id"] == id) {
          // Erasing invalidates the iterator, so the loop has to stop here; ids are taken to be
          // unique within a list.
          list.erase(it);
          break;
        }
  if (delta.contains("upsert"))
    for (const Json& entry : delta["upsert"]) {
      bool replaced = false;
      for (Json& old : list)
        if (old["id"] == entry["id"]) {
          // An upsert replaces the whole record, so a member absent from the entry disappears.
          // `tasks` is the exception: a project entry sent without it keeps the old task list,
          // which is how a change of name or counts avoids resending the tasks.
          Json merged = entry;
          if (!entry.contains("tasks") && old.contains("tasks")) merged["tasks"] = old["tasks"];
          old = merged;
          replaced = true;
          break;
        }
      // A new record goes to the end; if it belongs elsewhere, the same delta has to carry an
      // "order".
      if (!replaced) list.push_back(entry);
    }
  // The list is rebuilt from the ids alone, so a record that "order" leaves out is lost: [a, b, c]
  // with order [c, a] becomes [c, a]. An order must therefore name each record that is to stay.
  if (delta.contains("order")) {
    Json ordered = Json::array();
    for (const Json& id : delta["order"])
      for (const Json& r : list)
        if (r["id"] == id) ordered.push_back(r);
    list = ordered;
  }
}

// Every task, read in windows of about `limit` tasks as the page reads them.
Json allTasks(core::CommandRegistry& registry, int limit) {
  Json tasks = Json::object();
  Json args = {{"limit", limit}};
  // The cap turns a `next` that never becomes null into a failure instead of a hang.
  for (int window = 0; window < 10'000; ++window) {
    const Json reply = registry.invoke("getAllTasks", args).result;
    for (const auto& [id, list] : reply.at("tasks").items()) {
      // A project's tasks come whole in one window, so an id seen twice means that two windows
      // overlap.
      EXPECT_FALSE(tasks.contains(id)) << id << " sent twice";
      tasks[id] = list;
    }
    if (reply.at("next").is_null()) return tasks;
    // `next` is the last project id of this window, and the following window starts after it. The
    // first request has no `after` and so starts at the beginning.
    args["after"] = reply.at("next");
  }
  ADD_FAILURE() << "getAllTasks never reached the end";
  return tasks;
}

// After "replacedAll" the page reads the lists, then every task.
void applyDelta(Json& mirror, const Json& delta, core::CommandRegistry& registry) {
  if (delta.contains("replacedAll")) {
    // The two members are "replacedAll" and "seq".
    EXPECT_EQ(delta.size(), 2u) << "nothing but the seq comes with it: " << delta.dump();
    mirror = registry.invoke("getSnapshot", Json{{"tasks", false}}).result;
    // A limit of 1 asks for the smallest windows, so each replacement also exercises the paging.
    const Json tasks = allTasks(registry, 1);
    for (const char* list : {"projects", "trashedProjects"})
      for (Json& p : mirror[list]) {
        EXPECT_FALSE(p.contains("tasks"));
        // at() throws for an absent id, so getAllTasks has to list projects without tasks too,
        // each with an empty array.
        p["tasks"] = tasks.at(p["id"].get<std::string>());
      }
    return;
  }
  for (const char* name : {"projects", "trashedProjects", "folders", "trashedFolders"})
    if (delta.contains(name)) applyList(mirror[name], delta[name]);
  // Task deltas are keyed by project id and applied after the project lists, so a project that
  // arrives in the same delta is already there to receive them.
  if (delta.contains("tasks"))
    for (const auto& [projectId, taskDelta] : delta["tasks"].items())
      for (const char* list : {"projects", "trashedProjects"})
        for (Json& p : mirror[list])
          if (p["id"] == projectId) {
            // Task entries keep their members' order; project entries put
            // `tasks` where the snapshot has it.
            applyList(p["tasks"], taskDelta);
          }
  // Top-level fields are overwritten whole, not merged.
  if (delta.contains("fields"))
    for (const auto& [name, value] : delta["fields"].items()) mirror[name] = value;
}

// Object member order is not part of the mirror contract.
Json canonical(const Json& j) { return nlohmann::json::parse(j.dump()); }

// Keeps a page-side mirror next to a real store. The mirror starts out null and nothing but the
// store's deltas writes to it, so comparing it with a snapshot tests the deltas themselves.
class StoreCommandsTest : public ::testing::Test {
 protected:
  // Declared before the harness, which opens its database in this folder; members are destroyed in
  // reverse order, so the folder outlives the store.
  TempDir dir;
  StoreHarness h{dir.path()};
  core::CommandRegistry registry;
  Json mirror;

  void SetUp() override {
    // The commands must be registered before anything is published, because a "replacedAll" delta
    // makes the subscriber read the lists back through the registry. Subscribing before hydrate()
    // lets the mirror see the deltas from the start.
    registerStoreCommands(registry, h.store());
    h.store().subscribe([this](const Json& delta) { applyDelta(mirror, delta, registry); });
    h.hydrate();
  }
  Json ok(const std::string& name, const Json& args = Json::object()) {
    auto r = registry.invoke(name, args);
    EXPECT_TRUE(r.ok) << name << ": " << r.error;
    // Settling after each command keeps the steps of a test apart, so pending work from one does
    // not run into the next. refused() does not settle; a test that needs it must do so itself.
    h.settle();
    return r.result;
  }
  std::string refused(const std::string& name, const Json& args) {
    auto r = registry.invoke(name, args);
    EXPECT_FALSE(r.ok) << name << " " << args.dump();
    return r.error;
  }
};

TEST_F(StoreCommandsTest, DeltasRebuildTheSnapshotThroughAWholeSession) {
  const std::string a = ok("addProject", {{"name", "Alpha"}});
  const std::string b = ok("addProject", {{"name", "Board"}, {"kind", "canvas"}});
  const std::string c = ok("addProject", {{"name", "Gamma"}});
  const std::string f = ok("addFolder", {{"name", "Work"}, {"parentId", nullptr}});
  const std::string g = ok("addFolder", {{"name", "Sub"}, {"parentId", f}});
  ok("moveProjectToFolder", {{"projectId", a}, {"folderId", f}});
  ok("addTask", {{"projectId", a}, {"taskId", "t1"}, {"text", "One"}, {"markId", "m1"}});
  ok("addTask", {{"projectId", a}, {"taskId", "t2"}, {"text", "Two"}, {"markId", "m2"}});
  ok("addTask", {{"projectId", c}, {"taskId", "t3"}, {"text", "Three"}, {"markId", "m3"}});
  ok("toggleTask", {{"projectId", a}, {"taskId", "t1"}});
  ok("updateTaskDetails", {{"projectId", a}, {"taskId", "t2"}, {"patch", {{"priority", "high"}, {"dueDate", kT0}}}});
  ok("reorderTasks", {{"projectId", a}, {"orderedIds", {"t2", "t1"}}});
  ok("updateProjectContent", {{"id", a}, {"document", docOf({{"One", "t1", "m1"}, {"Two", "t2", "m2"}})}});
  ok("moveTaskToProject", {{"fromProjectId", a}, {"taskId", "t1"}, {"toProjectId", c}});
  ok("deleteTask", {{"projectId", c}, {"taskId", "t3"}});
  // The editor restores the whole record it stashed, creation time included.
  ok("restoreTask",
     {{"projectId", c}, {"task", {{"id", "t3"}, {"text", "Three"}, {"markId", "m3"}, {"createdAt", kT0}}}});
  // Only c and b are named because a was moved into folder f above, and a null folderId means the
  // top level.
  ok("reorderProjectsInFolder", {{"folderId", nullptr}, {"orderedIds", {c, b}}});
  ok("setProjectStatusColors", {{"id", c}, {"statusColors", {{"done", "#00ff00"}}}});
  ok("renameFolder", {{"id", g}, {"name", "Renamed"}});
  // f holds the subfolder g and the project a, so the restores of g and a below run while f itself
  // has not been restored.
  ok("deleteFolder", {{"id", f}, {"mode", "cascade"}});
  ok("restoreFolder", {{"id", g}});
  ok("restoreProject", {{"id", a}});
  ok("deleteProject", {{"id", b}});
  ok("setTheme", {{"theme", "dark"}});
  ok("setColors", {{"patch", {{"overdue", "#ff0000"}}}});
  ok("setTimezone", {{"zone", "Europe/Moscow"}});
  ok("convertTaskToProject", {{"projectId", a}, {"taskId", "t2"}});
  ok("ensureDailyNote", {{"dateKey", "2026-03-14"}});
  ok("addProjectsWithContent",
     {{"items", {{{"title", "Chat"}, {"content", docOf({{"hi"}})}}}}, {"folderName", "Chats"}});
  ok("permanentlyDeleteFolder", {{"id", f}});
  ok("setOnboardingDone", {{"tour", "basic"}});
  ok("setCanvasSnap", {{"value", true}});

  // Reparsing ignores the order of object members, but the order of arrays still counts, so
  // misplaced projects, folders or tasks fail here.
  EXPECT_EQ(canonical(mirror), canonical(ok("getSnapshot")));
  // After a restart the store's hydrated state is what it held.
  Json before = ok("getSnapshot");
  // The tick is not carried over a restart, so it is set to the value a freshly opened store has.
  before["remoteSyncTick"] = 0;
  h.close();
  h.open();
  h.hydrate();
  EXPECT_EQ(canonical(stateMirrorJson(h.state())), canonical(before));
}

// The page holds a reply until its mirror has applied the delta the reply
// names: the numbers must count every delta, and a reply must name at least
// the delta its own command published.
TEST_F(StoreCommandsTest, DeltasAreNumberedInOrderAndEachReplyNamesTheLastOne) {
  std::vector<uint64_t> seqs;
  h.store().subscribe([&](const Json& delta) { seqs.push_back(delta.at("seq").get<uint64_t>()); });
  core::CommandDispatcher dispatcher(h.loop(), registry);
  dispatcher.setReplyStamp([this] { return h.store().publishedSeq(); });
  // Read after hydration, which may already have published deltas, so the numbering is checked
  // relative to this point.
  const uint64_t before = h.store().publishedSeq();

  core::InvokeResult added = dispatcher.invokeSync("addProject", {{"name", "Alpha"}});
  ASSERT_TRUE(added.ok) << added.error;
  ASSERT_FALSE(seqs.empty());
  EXPECT_EQ(added.seq, seqs.back());
  core::InvokeResult renamed = dispatcher.invokeSync("renameProject", {{"id", added.result}, {"name", "Beta"}});
  EXPECT_EQ(renamed.seq, seqs.back());
  h.settle();
  // A refused call changes nothing and still names the last delta sent.
  core::InvokeResult refused = dispatcher.invokeSync("renameProject", {{"id", 5}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.seq, seqs.back());

  // No gaps and no repeats: if `before` is 4, the deltas must be numbered 5, 6, 7 and so on.
  for (size_t i = 0; i < seqs.size(); ++i) EXPECT_EQ(seqs[i], before + i + 1);
  // The stamp must be the last member of the reply text. Using the same tail for both replies also
  // shows that neither settling nor the refused call published a delta after the rename.
  const std::string tail = ",\"seq\":" + std::to_string(seqs.back()) + "}";
  EXPECT_TRUE(renamed.text().ends_with(tail)) << renamed.text();
  EXPECT_TRUE(refused.text().ends_with(tail)) << refused.text();
  EXPECT_EQ(renamed.toJson().at("seq"), seqs.back());
}

// The page reads tasks in windows while the user goes on working: a project
// moved, trashed or reordered between two windows is neither missed nor sent
// twice, since windows follow ids rather than list positions.
TEST_F(StoreCommandsTest, TaskWindowsFollowIdsSoMovesBetweenThemLoseNothing) {
  std::vector<std::string> ids;
  for (int i = 0; i < 6; ++i) {
    ids.push_back(ok("addProject", {{"name", "P" + std::to_string(i)}}));
    for (int t = 0; t < 2; ++t) {
      const std::string task = "t" + std::to_string(i) + std::to_string(t);
      ok("addTask", {{"projectId", ids.back()}, {"taskId", task}, {"text", task}, {"markId", "m" + task}});
    }
  }
  // Ids need not sort in the order of creation, and the windows go by id, so the expectations use
  // a sorted copy.
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());

  const Json first = ok("getAllTasks", {{"limit", 3}});
  // Each project has two tasks: one project gives 2, still under the limit of 3, so a second is
  // added whole and the window holds 4 tasks from 2 projects.
  ASSERT_EQ(first["tasks"].size(), 2u) << "whole projects until at least 3 tasks";
  ASSERT_EQ(first["next"], sorted[1]);
  // Between the windows: the last project in id order goes to the top and another to the trash.
  std::vector<std::string> reordered = {sorted.back()};
  for (const std::string& id : ids)
    if (id != sorted.back()) reordered.push_back(id);
  ok("reorderProjectsInFolder", {{"folderId", nullptr}, {"orderedIds", reordered}});
  // sorted[4] has not been read yet, so a later window must find it among the trashed projects.
  ok("deleteProject", {{"id", sorted[4]}});

  Json seen = first["tasks"];
  Json next = first["next"];
  while (!next.is_null()) {
    const Json window = ok("getAllTasks", {{"after", next}, {"limit", 3}});
    for (const auto& [id, list] : window["tasks"].items()) {
      EXPECT_FALSE(seen.contains(id)) << id;
      seen[id] = list;
    }
    next = window["next"];
  }
  // Live and trashed projects are both expected in the windows, since trashing one must not hide
  // its tasks.
  EXPECT_EQ(seen.size(), stateMirrorJson(h.state())["projects"].size() + h.state().trashedProjects.size());
  for (const std::string& id : ids) EXPECT_EQ(seen.at(id).size(), 2u) << id;
  // Starting after the highest id is a valid request that gives an empty window and ends the
  // reading.
  EXPECT_EQ(ok("getAllTasks", {{"after", sorted.back()}}), (Json{{"tasks", Json::object()}, {"next", nullptr}}));
  refused("getAllTasks", {{"limit", "many"}});
}

TEST_F(StoreCommandsTest, SnapshotLeavesOutDocumentsWhichComeOnDemand) {
  const std::string a = ok("addProject", {{"name", "Alpha"}});
  ok("updateProjectContent", {{"id", a}, {"document", docOf({{"body"}})}});
  const Json snap = ok("getSnapshot");
  EXPECT_FALSE(snap["projects"][0].contains("content"));
  EXPECT_FALSE(snap["projects"][0].contains("canvas"));
  EXPECT_TRUE(snap["projects"][0].contains("tasks"));
  // Lists first, tasks after: the lean snapshot plus getAllTasks is the whole one.
  ok("addTask", {{"projectId", a}, {"taskId", "t1"}, {"text", "One"}, {"markId", "m1"}});
  // The inner call adds a project and the outer one trashes it, so the loop below has an entry in
  // each of the two lists. It has no tasks, yet it still counts towards the 2 entries expected
  // from getAllTasks.
  ok("deleteProject", {{"id", ok("addProject", {{"name", "Gone"}})}});
  Json lean = ok("getSnapshot", {{"tasks", false}});
  const Json whole = ok("getAllTasks");
  EXPECT_TRUE(whole["next"].is_null());
  const Json& tasks = whole["tasks"];
  EXPECT_EQ(tasks.size(), 2u);
  for (const char* list : {"projects", "trashedProjects"})
    for (Json& p : lean[list]) {
      EXPECT_FALSE(p.contains("tasks"));
      EXPECT_TRUE(p.contains("taskCount"));
      p["tasks"] = tasks.at(p["id"].get<std::string>());
    }
  EXPECT_EQ(canonical(lean), canonical(ok("getSnapshot")));
  EXPECT_EQ(tasks[a][0]["id"], "t1");
  for (const char* field : {"activeProjectId", "theme", "mcp", "remoteSyncTick", "hydrated", "hydrationError"})
    EXPECT_TRUE(snap.contains(field)) << field;
  EXPECT_EQ(ok("getProjectContent", {{"id", a}}), (Json{{"content", docOf({{"body"}})}, {"canvas", nullptr}}));
  // An unknown id is answered with null, not refused as an error.
  EXPECT_TRUE(ok("getProjectContent", {{"id", "missing"}}).is_null());
}

TEST_F(StoreCommandsTest, AKeystrokeCostsAFewHundredBytesWhateverTheProjectCount) {
  // Calls the store directly, which avoids a settle for each of the 300 projects; one settle below
  // covers them together.
  for (int i = 0; i < 300; ++i) h.store().addProject("Project " + std::to_string(i));
  const std::string id = h.state().projects[150].id;
  h.settle();
  h.events.clear();
  ok("updateProjectContent", {{"id", id}, {"document", docOf({{"a keystroke"}})}});
  auto deltas = h.eventsNamed("store:changed");
  ASSERT_EQ(deltas.size(), 1u);
  EXPECT_LT(deltas[0].dump().size(), 400u) << deltas[0].dump();
  // The delta names the project whose document changed but does not carry the text; a reader gets
  // that with getProjectContent.
  EXPECT_EQ(deltas[0]["contentChanged"], Json::array({id}));
}

TEST_F(StoreCommandsTest, ProjectCountsFollowEveryTaskChangeWithoutResendingTasks) {
  const std::string a = ok("addProject", {{"name", "Alpha"}});
  const std::string b = ok("addProject", {{"name", "Beta"}});
  struct Step {
    const char* command;
    Json args;
    int total, done;  // Alpha's counts after the step
  };
  // The steps build on each other. For example, marking t2 done after t1 was toggled gives 2 of 2,
  // the mass update brings that back to 0, and restoring t1 with its "done" status gives 1 of 2.
  const std::vector<Step> steps = {
      {"addTask", {{"projectId", a}, {"taskId", "t1"}, {"text", "One"}, {"markId", "m1"}}, 1, 0},
      {"addTask", {{"projectId", a}, {"taskId", "t2"}, {"text", "Two"}, {"markId", "m2"}}, 2, 0},
      {"toggleTask", {{"projectId", a}, {"taskId", "t1"}}, 2, 1},
      {"updateTaskDetails", {{"projectId", a}, {"taskId", "t2"}, {"patch", {{"status", "done"}}}}, 2, 2},
      {"massUpdateTasks", {{"projectId", a}, {"taskIds", {"t1", "t2"}}, {"patch", {{"status", "in_progress"}}}}, 2, 0},
      {"deleteTask", {{"projectId", a}, {"taskId", "t1"}}, 1, 0},
      {"restoreTask",
       {{"projectId", a},
        {"task", {{"id", "t1"}, {"text", "One"}, {"markId", "m1"}, {"status", "done"}, {"createdAt", kT0}}}},
       2,
       1},
  };
  for (const Step& step : steps) {
    h.events.clear();
    ok(step.command, step.args);
    const auto deltas = h.eventsNamed("store:changed");
    ASSERT_FALSE(deltas.empty()) << step.command;
    for (const Json& d : deltas) {
      // A delta without project upserts has nothing to check here; the counts themselves are read
      // from the mirror below.
      if (!d.contains("projects") || !d["projects"].contains("upsert")) continue;
      for (const Json& entry : d["projects"]["upsert"]) {
        EXPECT_FALSE(entry.contains("tasks")) << step.command << ": counts come without the task list";
      }
    }
    const Json& alpha = mirror["projects"][0];
    EXPECT_EQ(alpha["taskCount"], step.total) << step.command;
    EXPECT_EQ(alpha["doneCount"], step.done) << step.command;
  }
  EXPECT_EQ(mirror["projects"][1]["taskCount"], 0);
  EXPECT_EQ(mirror["projects"][1]["id"], b);
  EXPECT_EQ(canonical(mirror), canonical(ok("getSnapshot")));
}

TEST_F(StoreCommandsTest, WrongArgumentsAreRefusedAndChangeNothing) {
  const std::string a = ok("addProject", {{"name", "Alpha"}});
  ok("addTask", {{"projectId", a}, {"taskId", "t1"}, {"text", "One"}, {"markId", "m1"}});
  const Json before = ok("getSnapshot");
  struct Case {
    const char* command;
    Json args;
  };
  // Each case is meant to fail on one argument. Some look right at first sight: 2026-02-30 has the
  // form of a date but is no real day, and 70000 is above the highest port, 65535. In the mass
  // update t1 is valid, yet the 7 beside it must stop the whole command.
  const std::vector<Case> cases = {
      {"toggleTask", {{"projectId", 5}, {"taskId", "t1"}}},
      {"toggleTask", {{"projectId", a}}},
      {"updateTaskDetails", {{"projectId", a}, {"taskId", "t1"}, {"patch", {{"status", "finished"}}}}},
      {"updateTaskDetails", {{"projectId", a}, {"taskId", "t1"}, {"patch", {{"dueDate", "tomorrow"}}}}},
      {"massUpdateTasks", {{"projectId", a}, {"taskIds", {"t1", 7}}, {"patch", {{"priority", "low"}}}}},
      {"addProject", {{"name", "X"}, {"kind", "spreadsheet"}}},
      {"setTheme", {{"theme", "blue"}}},
      {"setActiveView", {{"view", "calendar"}}},
      {"setLanguage", {{"code", "de"}}},
      {"setTimezone", {{"zone", "Mars/Olympus_Mons"}}},
      {"ensureDailyNote", {{"dateKey", "2026-02-30"}}},
      {"setMcpSettings", {{"patch", {{"port", 70000}}}}},
      {"setNotificationSettings", {{"patch", {{"offsets", {"2w"}}}}}},
      {"setProjectStatusColors", {{"id", a}, {"statusColors", {{"blocked", "#000000"}}}}},
      {"decomposeTask",
       {{"projectId", a}, {"parentTaskId", "t1"}, {"subtasks", {{{"text", "x"}, {"priority", "urgent"}}}}}},
      {"addProjectsWithContent", {{"items", {{{"title", 3}}}}}},
      {"reorderFolders", {{"parentId", nullptr}, {"orderedIds", "a,b"}}},
      {"updateProjectContent", {{"id", a}, {"document", "plain text"}}},
  };
  for (const Case& c : cases) {
    const std::string error = refused(c.command, c.args);
    EXPECT_FALSE(error.empty()) << c.command;
  }
  // refused() leaves queued work alone, so settling here gives a wrongly accepted change the
  // chance to show before the comparison.
  h.settle();
  EXPECT_EQ(canonical(ok("getSnapshot")), canonical(before));
  // The refused document must not be waiting to be written either, which the snapshot could not
  // show because it leaves documents out.
  EXPECT_FALSE(h.store().hasPendingWrite(a));
}

TEST_F(StoreCommandsTest, UnknownIdsDoNothing) {
  const Json before = ok("getSnapshot");
  h.events.clear();
  // The arguments have the right types, so these commands succeed, unlike the refused ones above;
  // they simply find nothing to change and must not publish an empty delta.
  ok("toggleTask", {{"projectId", "ghost"}, {"taskId", "t"}});
  ok("renameProject", {{"id", "ghost"}, {"name", "x"}});
  ok("deleteFolder", {{"id", "ghost"}, {"mode", "cascade"}});
  ok("restoreProject", {{"id", "ghost"}});
  EXPECT_TRUE(ok("convertTaskToProject", {{"projectId", "ghost"}, {"taskId", "t"}}).is_null());
  EXPECT_EQ(canonical(ok("getSnapshot")), canonical(before));
  EXPECT_TRUE(h.eventsNamed("store:changed").empty());
}

TEST_F(StoreCommandsTest, RenameKeepsTheOldNameWhenBlank) {
  const std::string a = ok("addProject", {{"name", "  "}});
  EXPECT_EQ(h.state().projects[0].name, "Untitled Project");
  ok("renameProject", {{"id", a}, {"name", "Plans"}});
  ok("renameProject", {{"id", a}, {"name", "   "}});
  EXPECT_EQ(h.state().projects[0].name, "Plans");
  // The restart reads the name back from the database, so a blank name that had been written there
  // would show up now.
  h.restart();
  EXPECT_EQ(h.state().projects[0].name, "Plans");
}

}  // namespace
}  // namespace velmora::store::testing
