// loadAll: the user's orders, the rows it skips, the live/trashed split and
// the settings, on rows written straight into a database file.
#include <cstdio>
#include <set>

#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::RawDb;
using testing::TempDir;

// Builds a database by writing rows directly, then loads it.
class LoadAll : public ::testing::Test {
 protected:
  // This store exists only to create the tables. It is destroyed when SetUp returns, so the raw
  // writes of a test go to a file that this store no longer holds open.
  void SetUp() override {
    // Create the current schema first.
    auto store = testing::openStore(dir_.db());
    testing::mustLoad(*store);
  }
  // The members of extra are merged last, so they can add to the defaults, as deletedAt does, or
  // override them.
  void project(const std::string& id, int64_t createdAt, Json extra = Json::object()) {
    Json row = {
        {"id", id}, {"name", id}, {"content", {{"type", "doc"}}}, {"createdAt", createdAt}, {"updatedAt", createdAt}};
    row.update(extra);
    put("projects", "id", row);
  }
  void task(const std::string& id, const std::string& projectId, int64_t createdAt) {
    put("tasks", "id", {{"id", id}, {"projectId", projectId}, {"text", id}, {"markId", id}, {"createdAt", createdAt}});
  }
  // A parent of nullptr writes an explicit null parentId, while a discarded value leaves the
  // member out of the row altogether.
  void folder(const std::string& id, Json parent, int64_t createdAt, Json extra = Json::object()) {
    Json row = {{"id", id}, {"name", id}, {"isOpen", true}, {"createdAt", createdAt}};
    if (!parent.is_discarded()) row["parentId"] = parent;
    row.update(extra);
    put("folders", "id", row);
  }
  void meta(const std::string& key, Json value) { put("meta", "key", {{"key", key}, {"value", value}}); }
  // Only the key and json columns are written here, and a second call with the same key replaces
  // the row. Table and column names are pasted into the SQL, so they must be plain identifiers;
  // the values are bound.
  void put(const std::string& table, const std::string& keyColumn, const Json& row) {
    RawDb raw(dir_.db());
    raw.query("INSERT OR REPLACE INTO " + table + " (" + keyColumn + ", json) VALUES (?, ?)",
              {row[keyColumn].get<std::string>(), row.dump()});
    // The insert leaves the projectId column unset, so it is copied from the JSON to keep the two
    // in agreement.
    if (table == "tasks") {
      raw.query("UPDATE tasks SET projectId = ? WHERE id = ?",
                {row["projectId"].get<std::string>(), row["id"].get<std::string>()});
    }
  }
  // The JSON is taken as raw text, so a test can store rows that do not parse. That is impossible
  // through put, which dumps a Json value.
  void putText(const std::string& table, const std::string& keyColumn, const std::string& key,
               const std::string& json) {
    RawDb raw(dir_.db());
    raw.query("INSERT INTO " + table + " (" + keyColumn + ", json) VALUES (?, ?)", {key, json});
  }
  // Each call opens the file afresh and closes it on return, so a test can add rows and load
  // again. Warnings from successive calls pile up in warnings_.
  LoadedData load() {
    auto store = testing::openStore(dir_.db(), nullptr, &warnings_);
    return testing::mustLoad(*store);
  }

  TempDir dir_;
  testing::Warnings warnings_;
};

TEST_F(LoadAll, TasksFollowTheirOrderListThenCreationTime) {
  project("p", 1);
  task("a", "p", 3);
  task("b", "p", 1);
  task("c", "p", 2);
  task("d", "p", 0);
  task("e", "p", 1);
  project("q", 1);
  // x is inserted before w with the same createdAt, yet w is expected first, so insertion order
  // does not break ties.
  task("x", "q", 5);
  task("w", "q", 5);
  task("v", "q", 4);
  // "missing" matches no task and 7 is not a string. Both must drop out without disturbing c and
  // a.
  meta("taskOrder:p", Json{"c", "a", "missing", 7});
  LoadedData data = load();
  ASSERT_EQ(data.projects.size(), 2u);
  // Listed first in list order; the rest by createdAt, equal ones by id.
  EXPECT_EQ(testing::idsOf(data.projects[0].tasks), (std::vector<std::string>{"c", "a", "d", "b", "e"}));
  // No list: createdAt, then table order.
  EXPECT_EQ(testing::idsOf(data.projects[1].tasks), (std::vector<std::string>{"v", "w", "x"}));
}

TEST_F(LoadAll, ProjectsFollowProjectOrderElseAscendingId) {
  // The creation times run against the ids, so sorting by createdAt would give p3, p2, p1 and fail
  // the first check.
  project("p3", 1);
  project("p1", 3);
  project("p2", 2);
  EXPECT_EQ(testing::idsOf(load().projects), (std::vector<std::string>{"p1", "p2", "p3"}));

  // A project made after the list was stored comes after every listed one.
  meta("projectOrder", Json{"p3", "p1", "p2"});
  // p0 is newer than p9, so the expected p9, p0 shows that unlisted projects follow createdAt, not
  // id.
  project("p0", 9);
  project("p9", 8);
  EXPECT_EQ(testing::idsOf(load().projects), (std::vector<std::string>{"p3", "p1", "p2", "p9", "p0"}));
}

TEST_F(LoadAll, FoldersAreGroupedByParentWhenAnyFolderOrderExists) {
  folder("a", nullptr, 5);
  folder("b", "a", 1);
  folder("c", Json::value_t::discarded, 4);  // a row from before parentId existed
  folder("d", "a", 0);
  folder("e", "z", 2);
  folder("f", "z", 1);
  LoadedData plain = load();
  // With no folderOrder record at all, neither parents nor createdAt matter: d is the oldest with
  // 0 and still comes fourth.
  EXPECT_EQ(testing::idsOf(plain.folders), (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
  EXPECT_FALSE(plain.folders[2].parentId.has_value());

  meta("folderOrder:root", Json{"c", "a"});
  // The braces build a one-element array. A bare "b" would be a JSON string, which is the case the
  // next test covers.
  meta("folderOrder:a", Json{"b"});
  // Groups in order of first appearance: root (a, c), a (b, d), z (e, f).
  // z has no list and keeps table order, though f is older.
  EXPECT_EQ(testing::idsOf(load().folders), (std::vector<std::string>{"c", "a", "b", "d", "e", "f"}));
}

TEST_F(LoadAll, AFolderOrderThatIsNotAListOrdersNothing) {
  folder("b", nullptr, 1);
  folder("a", "b", 2);
  meta("folderOrder:root", "b");
  EXPECT_EQ(testing::idsOf(load().folders), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LoadAll, TasksOfMissingProjectsAreSkippedWithOneWarningAndStay) {
  project("p", 1);
  task("ok", "p", 1);
  task("orphan", "gone", 1);
  LoadedData data = load();
  ASSERT_EQ(data.projects.size(), 1u);
  EXPECT_EQ(testing::idsOf(data.projects[0].tasks), (std::vector<std::string>{"ok"}));
  auto lines = warnings_.snapshot();
  ASSERT_EQ(warnings_.countContaining("orphan"), 1u);
  EXPECT_EQ(warnings_.countContaining("gone"), 1u);
  RawDb raw(dir_.db());
  // Loading skips the orphan but must not delete it from the file.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM tasks WHERE id = 'orphan'"), "1");
}

TEST_F(LoadAll, MalformedRowsAreSkippedWithTheirKeyNamed) {
  project("p", 1);
  task("good", "p", 1);
  folder("f", nullptr, 1);
  meta("theme", "dark");
  putText("projects", "id", "bad-project", "{\"id\": \"bad-project\", ");
  putText("tasks", "id", "bad-task", "not json");
  putText("folders", "id", "bad-folder", "[1, 2]");
  putText("meta", "key", "language", "{\"key\": \"language\", \"value\": ");
  // This row parses but has no id member, so the name in its warning has to come from the key
  // column.
  putText("projects", "id", "no-id", "{\"name\": \"x\"}");
  LoadedData data = load();
  EXPECT_EQ(testing::idsOf(data.projects), (std::vector<std::string>{"p"}));
  EXPECT_EQ(testing::idsOf(data.projects[0].tasks), (std::vector<std::string>{"good"}));
  EXPECT_EQ(testing::idsOf(data.folders), (std::vector<std::string>{"f"}));
  EXPECT_EQ(data.settings.theme, Theme::kDark);
  EXPECT_EQ(data.settings.language, "");
  for (const char* key : {"bad-project", "bad-task", "bad-folder", "language", "no-id"}) {
    EXPECT_EQ(warnings_.countContaining(key), 1u) << key;
  }
}

// Task rows are parsed batch by batch while the table is still being read:
// a large table with bad rows at the batch edges loads like a small one.
TEST_F(LoadAll, ManyTasksLoadInOrderWithBadRowsAtBatchEdgesSkipped) {
  project("p", 1);
  project("q", 1);
  // These are the first and last rows and the neighbours of multiples of 4096; 8191 is 2 * 4096 -
  // 1.
  const std::set<int> bad = {0, 4095, 4096, 8191, 9999};
  std::vector<std::string> expected[2];
  {
    RawDb raw(dir_.db());
    // One transaction spares 10,000 separate commits. It must be committed before load opens its
    // own connection, which would not see the rows otherwise.
    raw.exec("BEGIN");
    for (int i = 0; i < 10'000; ++i) {
      char id[16];
      // Zero padding makes the text order of the ids equal to their numeric order.
      std::snprintf(id, sizeof id, "t%05d", i);
      const std::string owner = i % 3 == 0 ? "q" : "p";
      // A bad row has broken JSON but intact id and projectId columns, so it can still be named in
      // a warning.
      const std::string json =
          bad.count(i)
              ? "{\"id\": "
              : Json{{"id", id}, {"projectId", owner}, {"text", id}, {"markId", id}, {"createdAt", 10'000 - i}}.dump();
      raw.query("INSERT INTO tasks (id, projectId, json) VALUES (?, ?, ?)", {id, owner, json});
      // createdAt falls as i rises, so each new id goes to the front: t09998, with createdAt 2,
      // ends up first for p. Index 0 is p and 1 is q, matching the project order checked below.
      if (!bad.count(i))
        expected[owner == "q"].insert(expected[owner == "q"].begin(), id);  // newest first by createdAt
    }
    raw.exec("COMMIT");
  }
  LoadedData data = load();
  ASSERT_EQ(testing::idsOf(data.projects), (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(testing::idsOf(data.projects[0].tasks), expected[0]);
  EXPECT_EQ(testing::idsOf(data.projects[1].tasks), expected[1]);
  for (int i : bad) {
    char id[16];
    std::snprintf(id, sizeof id, "t%05d", i);
    // Exactly one warning each means that no bad row is missed or reported twice.
    EXPECT_EQ(warnings_.countContaining(id), 1u) << id;
  }
}

TEST_F(LoadAll, LiveAndTrashedAreSplitKeepingOrderAndTasks) {
  project("a", 1);
  project("b", 2, {{"deletedAt", 100}});
  // A null deletedAt counts as live, just like an absent one.
  project("c", 3, {{"deletedAt", nullptr}});
  project("d", 4, {{"deletedAt", 50}});
  task("t", "b", 1);
  // The stored order d, c, b, a splits into c, a for the live projects and d, b for the trashed
  // ones.
  meta("projectOrder", Json{"d", "c", "b", "a"});
  folder("f1", nullptr, 1, {{"deletedAt", 7}});
  folder("f2", nullptr, 2);
  LoadedData data = load();
  EXPECT_EQ(testing::idsOf(data.projects), (std::vector<std::string>{"c", "a"}));
  EXPECT_EQ(testing::idsOf(data.trashedProjects), (std::vector<std::string>{"d", "b"}));
  EXPECT_EQ(testing::idsOf(data.trashedProjects[1].tasks), (std::vector<std::string>{"t"}));
  EXPECT_EQ(testing::idsOf(data.folders), (std::vector<std::string>{"f2"}));
  EXPECT_EQ(testing::idsOf(data.trashedFolders), (std::vector<std::string>{"f1"}));
}

TEST_F(LoadAll, SettingsTakeDefaultsAndMergeStoredRecords) {
  EXPECT_EQ(load().settings, AppSettings{});
  meta("theme", "light");
  // The record has no offsets, so they must keep their default while enabled is taken from the
  // row.
  meta("notifications", {{"enabled", true}});
  // The number 1 stands in for a boolean here and must read as true.
  meta("taskPanelCollapsed", 1);
  meta("projectOrder", Json::array());
  AppSettings s = load().settings;
  EXPECT_EQ(s.theme, Theme::kLight);
  EXPECT_TRUE(s.notifications.enabled);
  EXPECT_EQ(s.notifications.offsets, AppSettings{}.notifications.offsets);
  EXPECT_TRUE(s.taskPanelCollapsed);
  EXPECT_EQ(s.mcp.port, 8765);
}

}  // namespace
}  // namespace velmora::store
