// Upgrades of databases written by earlier versions: fixtures made with those
// versions' schemas and rows, opened by the current program.
#include <cstdlib>

#include "app/shell/time_zone.h"
#include "app/db/row_upgrades.h"
#include "app/db/schema.h"
#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

// The device's zone for this process, before anything asks for it.
const bool kDeviceZoneSet = [] {
  ::setenv("TZ", "America/New_York", 1);
  return true;
}();

using testing::RawDb;
using testing::TempDir;

constexpr int64_t kNow = 1767225600000;  // the virtual clock's start

// Inserts a row the way earlier versions stored it: key and indexed columns
// copied from the JSON.
void insertRow(RawDb& raw, const std::string& table, const std::vector<std::string>& columns, const Json& row) {
  std::string sql = "INSERT INTO " + table + " (";
  std::string values;
  for (const auto& c : columns) {
    sql += c + ", ";
    values += "json_extract(?1, '$." + c + "'), ";
  }
  sql += "json) VALUES (" + values + "?1)";
  raw.query(sql, {row.dump()});
}

const std::vector<std::string> kTaskColumns = {"id", "projectId", "status", "priority", "dueDate", "createdAt",
                                               "completedAt"};
const std::vector<std::string> kProjectColumns = {"id", "folderId", "updatedAt", "createdAt"};

void makeVersion1(const std::string& path) {
  RawDb raw(path);
  raw.exec(testing::kSchemaVersion1);
  insertRow(raw, "projects", kProjectColumns,
            {{"id", "p1"}, {"name", "One"}, {"folderId", "f1"}, {"content", {{"type", "doc"}}},
             {"createdAt", 10}, {"updatedAt", 10}});
  // Midnight starting 2 March in Moscow; 15:00 on 14 March in Moscow.
  insertRow(raw, "tasks", kTaskColumns,
            {{"id", "t1"}, {"projectId", "p1"}, {"text", "a"}, {"markId", "m1"}, {"status", "not_started"},
             {"priority", "medium"}, {"dueDate", 1772398800000}, {"createdAt", 20}, {"completedAt", nullptr}});
  insertRow(raw, "tasks", kTaskColumns,
            {{"id", "t2"}, {"projectId", "p1"}, {"text", "b"}, {"markId", "m2"}, {"status", "done"},
             {"priority", "high"}, {"dueDate", 1773489600000}, {"createdAt", 30}, {"completedAt", 31}});
  // No due date and no createdAt; an updatedAt already there.
  insertRow(raw, "tasks", kTaskColumns,
            {{"id", "t3"}, {"projectId", "p1"}, {"text", "c"}, {"markId", "m3"}, {"dueDate", nullptr}});
  insertRow(raw, "tasks", kTaskColumns,
            {{"id", "t4"}, {"projectId", "p1"}, {"text", "d"}, {"markId", "m4"}, {"dueDate", nullptr},
             {"createdAt", 40}, {"updatedAt", 5}});
  raw.query("INSERT INTO tasks (id, projectId, json) VALUES ('t5', 'p1', '{\"id\": \"t5\", broken')");
  insertRow(raw, "folders", {"id", "createdAt"}, {{"id", "f1"}, {"name", "Top"}, {"isOpen", true}, {"createdAt", 100}});
  raw.query("INSERT INTO meta (key, json) VALUES ('timezone', ?)",
            {Json{{"key", "timezone"}, {"value", "Europe/Moscow"}}.dump()});
}

TEST(Upgrade, Version1ComesForwardStepByStep) {
  TempDir dir;
  makeVersion1(dir.db());
  core::VirtualClock clock;
  testing::Warnings warnings;
  LoadedData data;
  {
    auto store = testing::openStore(dir.db(), &clock, &warnings);
    data = testing::mustLoad(*store);
  }
  RawDb raw(dir.db());
  EXPECT_EQ(raw.scalar("PRAGMA user_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM sqlite_master WHERE name IN ('images', 'outbox', 'folders_parentId')"),
            "3");

  // Version 2: parentId null, in the row and in its indexed column.
  Json f1 = raw.row("folders", "id", "f1");
  ASSERT_TRUE(f1.contains("parentId"));
  EXPECT_TRUE(f1["parentId"].is_null());
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM folders WHERE parentId IS NULL"), "1");

  // Version 4: the end of each due day in the stored zone, Moscow.
  EXPECT_EQ(raw.row("tasks", "id", "t1")["dueDate"], 1772485199999);
  EXPECT_EQ(raw.row("tasks", "id", "t2")["dueDate"], 1773521999999);  // 14 March 20:59:59.999 UTC
  EXPECT_EQ(raw.scalar("SELECT dueDate FROM tasks WHERE id = 't2'"), "1773521999999");
  EXPECT_TRUE(raw.row("tasks", "id", "t3")["dueDate"].is_null());

  // Version 5: updatedAt from createdAt, else now; an existing one is kept.
  EXPECT_EQ(raw.row("tasks", "id", "t1")["updatedAt"], 20);
  EXPECT_EQ(raw.row("tasks", "id", "t3")["updatedAt"], kNow);
  EXPECT_EQ(raw.row("tasks", "id", "t4")["updatedAt"], 5);
  EXPECT_EQ(raw.row("folders", "id", "f1")["updatedAt"], 100);

  // Version 6: the document sits in its own column; the row reads as before.
  EXPECT_EQ(raw.row("projects", "id", "p1")["content"], Json({{"type", "doc"}}));
  EXPECT_EQ(raw.scalar("SELECT content FROM projects WHERE id = 'p1'"), R"({"type":"doc"})");
  EXPECT_TRUE(Json::parse(raw.scalar("SELECT json FROM projects WHERE id = 'p1'"))["content"].is_null());
  EXPECT_EQ(data.projects[0].content, Json({{"type", "doc"}}));

  // The malformed row was left alone and named; the rest loaded.
  EXPECT_EQ(raw.scalar("SELECT json FROM tasks WHERE id = 't5'"), "{\"id\": \"t5\", broken");
  EXPECT_GE(warnings.countContaining("t5"), 2u);  // upgrade and load
  ASSERT_EQ(data.projects.size(), 1u);
  // Without a stored order, oldest first: t3 has no createdAt, which reads as 0.
  EXPECT_EQ(testing::idsOf(data.projects[0].tasks), (std::vector<std::string>{"t3", "t1", "t2", "t4"}));
  EXPECT_EQ(data.settings.timezone, "Europe/Moscow");
  ASSERT_EQ(data.folders.size(), 1u);
  EXPECT_FALSE(data.folders[0].parentId.has_value());
}

TEST(Upgrade, Version3ReanchorsInTheDeviceZoneWhenNoZoneIsSet) {
  ASSERT_EQ(shell::deviceTimeZone(), "America/New_York");
  TempDir dir;
  {
    RawDb raw(dir.db());
    raw.exec(testing::kSchemaVersion1);
    raw.exec(testing::kSchemaVersion3Additions);
    insertRow(raw, "projects", kProjectColumns, {{"id", "p1"}, {"name", "One"}, {"createdAt", 1}});
    auto task = [](const char* id, Json due, Json extra = Json::object()) {
      Json t = {{"id", id}, {"projectId", "p1"}, {"text", id}, {"markId", id}, {"dueDate", due}, {"createdAt", 7}};
      t.update(extra);
      return t;
    };
    // Midnight starting 2 March in New York; noon UTC on the day clocks go forward there.
    insertRow(raw, "tasks", kTaskColumns, task("midnight", 1772427600000));
    insertRow(raw, "tasks", kTaskColumns, task("dst", 1772971200000));
    insertRow(raw, "tasks", kTaskColumns, task("timed", 1772971200000, {{"dueHasTime", true}}));
    insertRow(raw, "tasks", kTaskColumns, task("text", "tomorrow"));
    insertRow(raw, "folders", {"id", "createdAt", "parentId"}, {{"id", "f1"}, {"name", "F"}, {"parentId", nullptr}});
    raw.query("INSERT INTO meta (key, json) VALUES ('timezone', ?)", {Json{{"key", "timezone"}, {"value", ""}}.dump()});
    raw.query("INSERT INTO images (hash, createdAt, json) VALUES ('h1', 3, ?)",
              {Json{{"hash", "h1"}, {"data", "data:image/png;base64,AA=="}, {"size", 26}, {"createdAt", 3}}.dump()});
  }
  core::VirtualClock clock;
  {
    auto store = testing::openStore(dir.db(), &clock);
    testing::mustLoad(*store);
  }
  RawDb raw(dir.db());
  EXPECT_EQ(raw.scalar("PRAGMA user_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(raw.row("tasks", "id", "midnight")["dueDate"], 1772513999999);  // 2 March 23:59:59.999 EST
  EXPECT_EQ(raw.row("tasks", "id", "dst")["dueDate"], 1773028799999);       // 8 March 23:59:59.999 EDT
  EXPECT_EQ(raw.row("tasks", "id", "timed")["dueDate"], 1772971200000);
  EXPECT_EQ(raw.row("tasks", "id", "text")["dueDate"], "tomorrow");
  for (const char* id : {"midnight", "dst", "timed", "text"}) EXPECT_EQ(raw.row("tasks", "id", id)["updatedAt"], 7) << id;
  // A folder without createdAt gets the current instant.
  EXPECT_EQ(raw.row("folders", "id", "f1")["updatedAt"], kNow);
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM images"), "1");
}

TEST(Upgrade, AFailedStepLeavesTheFileAtItsOldVersionUnchanged) {
  TempDir dir;
  makeVersion1(dir.db());
  {
    RawDb raw(dir.db());
    raw.exec("CREATE TABLE images (something_else)");  // the version 3 step cannot create its table
  }
  const std::string before = testing::sha256File(dir.db());
  {
    auto store = testing::openStore(dir.db());
    auto loaded = testing::loadAll(store->getRepository());
    ASSERT_FALSE(loaded.ok());
    EXPECT_NE(loaded.message().find("upgrading from schema version 1"), std::string::npos) << loaded.message();
    EXPECT_NE(loaded.message().find("version 3"), std::string::npos) << loaded.message();
  }
  EXPECT_EQ(testing::sha256File(dir.db()), before);
  RawDb raw(dir.db());
  EXPECT_EQ(raw.scalar("PRAGMA user_version"), "1");
}

TEST(Upgrade, RowChangesFollowTheirRules) {
  struct Case {
    const char* name;
    Json row;
    std::function<bool(Json&)> change;
    bool changed;
    Json expected;
  } cases[] = {
      {"parent filled", {{"id", "f"}}, fillFolderParent, true, {{"id", "f"}, {"parentId", nullptr}}},
      {"parent kept", {{"id", "f"}, {"parentId", "g"}}, fillFolderParent, false, {{"id", "f"}, {"parentId", "g"}}},
      {"updatedAt from createdAt", {{"createdAt", 4}}, [](Json& r) { return fillUpdatedAt(r, 99); }, true,
       {{"createdAt", 4}, {"updatedAt", 4}}},
      {"updatedAt from now", {{"createdAt", "x"}}, [](Json& r) { return fillUpdatedAt(r, 99); }, true,
       {{"createdAt", "x"}, {"updatedAt", 99}}},
      {"updatedAt null kept", {{"updatedAt", nullptr}}, [](Json& r) { return fillUpdatedAt(r, 99); }, false,
       {{"updatedAt", nullptr}}},
      {"due in UTC", {{"dueDate", 1772398800000}}, [](Json& r) { return reanchorDateOnlyDue(r, "UTC"); }, true,
       {{"dueDate", 1772409599999}}},
      {"due fraction", {{"dueDate", 1772398800000.5}}, [](Json& r) { return reanchorDateOnlyDue(r, "UTC"); }, true,
       {{"dueDate", 1772409599999}}},
      {"due beyond range", {{"dueDate", 1e300}}, [](Json& r) { return reanchorDateOnlyDue(r, "UTC"); }, false,
       {{"dueDate", 1e300}}},
      {"due with time false", {{"dueDate", 0}, {"dueHasTime", false}},
       [](Json& r) { return reanchorDateOnlyDue(r, "UTC"); }, true, {{"dueDate", 86399999}, {"dueHasTime", false}}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Json row = c.row;
    EXPECT_EQ(c.change(row), c.changed);
    EXPECT_EQ(row, c.expected);
  }
}

}  // namespace
}  // namespace velmora::store
