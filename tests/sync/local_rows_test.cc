// The engine's reads and writes of a real local database: merging pulled
// rows (the merge rule, the held cursor, deletions, ignored keys, pictures),
// acknowledging sent entries, and queueing everything for a bootstrap.
#include <gtest/gtest.h>

#include "app/db/outbox.h"
#include "app/db/rows.h"
#include "app/sync/local_sync_rows.h"
#include "tests/db/database_test_support.h"

namespace velmora::sync {
namespace {

using store::Database;
using store::OutboxEntry;
using store::OutboxOp;
using store::Table;
using store::testing::awaitResult;
using store::testing::openStore;
using store::testing::TempDir;

// Runs the engine's merge, acknowledge and queue functions as jobs on a store opened in a
// temporary directory, then checks what is left in it. A test seeds records with put and outbox
// entries with pending, calls an engine function, and reads the result back through row, entry and
// cursor. These helpers reach the store through on, which turns the callback-style run into a
// blocking call. GoogleTest builds a new fixture for each test, so no rows or cursors carry over.
class LocalRowsTest : public ::testing::Test {
 protected:
  LocalRowsTest() : db_(openStore(dir_.db())) {}

  // Waits for the job's result before returning, which is what lets merge capture its argument by
  // reference. A failed result is recorded as a non-fatal test failure and replaced by T{}, so T
  // must be default-constructible and the test runs on.
  template <typename T>
  T on(std::function<Result<T>(Database&)> fn) {
    auto r = awaitResult<T>([&](auto done) { db_->run<T>(fn, done); });
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.message());
    return r.ok() ? std::move(r.value()) : T{};
  }
  void exec(std::function<Status(Database&)> fn) {
    on<bool>([fn](Database& db) -> Result<bool> {
      Status s = fn(db);
      if (!s.ok()) return s;
      return true;
    });
  }
  // Writes the record alone and queues nothing, so a test that needs an unsent change must add it
  // with pending.
  void put(Table table, const Json& row) {
    exec([=](Database& db) { return store::putRow(db, table, row); });
  }
  // A second entry for the same table and id replaces the first, which the acknowledgement test
  // uses to imitate a newer edit.
  void pending(const std::string& table, const std::string& id, int64_t at, OutboxOp op = OutboxOp::kUpsert) {
    exec([=](Database& db) { return store::putOutboxEntry(db, OutboxEntry{table, id, op, at}); });
  }
  std::optional<Json> row(Table table, const std::string& key) {
    return on<std::optional<Json>>([=](Database& db) { return store::getRow(db, table, key); });
  }
  std::optional<OutboxEntry> entry(const std::string& table, const std::string& id) {
    return on<std::optional<OutboxEntry>>([=](Database& db) { return store::getOutboxEntry(db, table, id); });
  }
  MergeOutcome merge(MergeInput input) {
    return on<MergeOutcome>([&](Database& db) { return mergePulledRows(db, input, [](const std::string&) {}); });
  }
  int64_t cursor(const std::string& table) {
    return on<int64_t>([=](Database& db) { return readCursor(db, table); });
  }

  // Declared before db_ because members are constructed in this order and destroyed in reverse:
  // the directory exists before the store is opened in it, and the store goes first.
  TempDir dir_;
  std::unique_ptr<store::StoreDatabase> db_;
};

// Builds a project with the server's snake_case columns. A null deletedAt means a live row; the
// null content lets a test see what a merge puts in its place.
Json remoteProject(const std::string& id, int64_t at, Json deletedAt = nullptr) {
  return {{"id", id},           {"user_id", "u"},   {"name", "Remote " + id},
          {"content", nullptr}, {"kind", nullptr},  {"folder_id", nullptr},
          {"created_at", 1},    {"updated_at", at}, {"deleted_at", deletedAt}};
}

Json remoteTask(const std::string& id, int64_t at, Json deletedAt = nullptr) {
  return {{"id", id},          {"project_id", "p1"}, {"text", "Remote " + id}, {"mark_id", "m"},
          {"status", "done"},  {"priority", "high"}, {"due_date", nullptr},    {"created_at", 1},
          {"completed_at", 5}, {"updated_at", at},   {"deleted_at", deletedAt}};
}

// A remote row wins only if its time is above the reference time, which is the pending entry's
// time if there is one and otherwise the record's updatedAt. A row that loses still lets the
// cursor pass, while a held row stops it.
TEST_F(LocalRowsTest, ProjectsFollowTheMergeRuleAndTheCursorStopsAtAHeldProject) {
  put(Table::kProjects, {{"id", "equal"}, {"name", "Local"}, {"createdAt", 1}, {"updatedAt", 100}});
  put(Table::kProjects, {{"id", "older"}, {"name", "Local"}, {"createdAt", 1}, {"updatedAt", 100}});
  put(Table::kProjects, {{"id", "pending"}, {"name", "Local"}, {"createdAt", 1}, {"updatedAt", 10}});
  pending("projects", "pending", 400);
  // By time alone the remote row would win, 350 against 10, so the unchanged name below can only
  // come from heldProjects.
  put(Table::kProjects, {{"id", "open"}, {"name", "Local"}, {"createdAt", 1}, {"updatedAt", 10}});

  MergeInput in;
  in.table = "projects";
  in.rows = {remoteProject("equal", 100),       remoteProject("older", 101), remoteProject("new", 150),
             remoteProject("pending", 300),     remoteProject("open", 350),  remoteProject("after", 500),
             remoteProject("trashed", 600, 600)};
  in.heldProjects = {"open"};
  MergeOutcome out = merge(in);

  EXPECT_EQ(row(Table::kProjects, "equal")->at("name"), "Local") << "equal time keeps local";
  EXPECT_EQ(row(Table::kProjects, "older")->at("name"), "Remote older");
  EXPECT_EQ(row(Table::kProjects, "new")->at("content"), Json({{"type", "doc"}, {"content", Json::array()}}));
  EXPECT_EQ(row(Table::kProjects, "pending")->at("name"), "Local") << "the pending entry (400) is newer";
  EXPECT_TRUE(entry("projects", "pending"));
  EXPECT_EQ(row(Table::kProjects, "open")->at("name"), "Local") << "a project with a debounced write is held";
  EXPECT_EQ(row(Table::kProjects, "after")->at("name"), "Remote after") << "rows after a held one still apply";
  // A deleted project stays as a row with its deletedAt set, unlike a deleted task, whose row is
  // removed.
  EXPECT_EQ(row(Table::kProjects, "trashed")->at("deletedAt"), 600) << "a remote trashing lands in the trash";
  EXPECT_TRUE(out.held);
  // 300 is the time of the pending project, which lost the merge but was dealt with. The rows at
  // 500 and 600 were applied although they lie past the cursor.
  EXPECT_EQ(out.cursor, 300) << "the cursor stops before the held row";
  EXPECT_EQ(cursor("projects"), 300);
}

// The two local tasks without updatedAt are judged by their entries at 200: a remote time of 200
// ties and keeps the local row, while 201 wins and also removes the entry, so the old text is not
// left queued.
TEST_F(LocalRowsTest, NewerRemoteTaskDropsThePendingEntryAndDeletionsRemoveTheRow) {
  put(Table::kTasks, {{"id", "kept"}, {"text", "Local"}, {"createdAt", 1}, {"projectId", "p1"}});
  pending("tasks", "kept", 200);
  put(Table::kTasks, {{"id", "beaten"}, {"text", "Local"}, {"createdAt", 1}, {"projectId", "p1"}});
  pending("tasks", "beaten", 200);
  put(Table::kTasks, {{"id", "gone"}, {"text", "Local"}, {"createdAt", 1}, {"updatedAt", 5}, {"projectId", "p1"}});

  MergeInput in;
  in.table = "tasks";
  in.rows = {remoteTask("kept", 200), remoteTask("beaten", 201), remoteTask("gone", 300, 300)};
  MergeOutcome out = merge(in);

  EXPECT_EQ(row(Table::kTasks, "kept")->at("text"), "Local");
  EXPECT_TRUE(entry("tasks", "kept"));
  EXPECT_EQ(row(Table::kTasks, "beaten")->at("text"), "Remote beaten");
  EXPECT_EQ(row(Table::kTasks, "beaten")->at("projectId"), "p1");
  EXPECT_FALSE(entry("tasks", "beaten")) << "the remote change wins over the unsent local one";
  EXPECT_FALSE(row(Table::kTasks, "gone"));
  // Counts beaten and gone: a deletion is an applied row, a row that loses is not.
  EXPECT_EQ(out.applied, 2u);
  EXPECT_EQ(out.cursor, 300);
}

// Settings are stored in the meta table without a time of their own, so only a pending entry can
// keep a remote value out. The entry for language is at 5 and the remote row at 13, so the remote
// value wins.
TEST_F(LocalRowsTest, SettingsApplyWithoutAPendingEntryAndUnsyncedKeysAreIgnored) {
  exec([](Database& db) { return store::putMeta(db, "projectOrder", Json::array({"a"})); });
  exec([](Database& db) { return store::putMeta(db, "language", "ru"); });
  pending("kv_settings", "language", 5);
  auto setting = [](const std::string& key, Json value, int64_t at, Json deletedAt = nullptr) {
    return Json{{"key", key}, {"value", value}, {"created_at", 0}, {"updated_at", at}, {"deleted_at", deletedAt}};
  };
  MergeInput in;
  in.table = "kv_settings";
  in.rows = {setting("theme", "dark", 10), setting("timezone", "Asia/Tokyo", 11), setting("mcp", Json::object(), 12),
             setting("language", "en", 13), setting("projectOrder", nullptr, 14, 14)};
  merge(in);
  auto meta = [&](const std::string& key) { return row(Table::kMeta, key); };
  EXPECT_EQ(meta("theme")->at("value"), "dark");
  EXPECT_FALSE(meta("timezone"));
  EXPECT_FALSE(meta("mcp"));
  EXPECT_EQ(meta("language")->at("value"), "en") << "no local time: any row beats a pending entry only by time";
  EXPECT_FALSE(entry("kv_settings", "language"));
  EXPECT_FALSE(meta("projectOrder"));
  // The ignored rows at 11 and 12 do not hold the cursor back.
  EXPECT_EQ(cursor("kv_settings"), 14);
}

// An image row either carries its data or leaves it null, in which case the picture comes from
// what was put into in.images beforehand, keyed by hash.
TEST_F(LocalRowsTest, PicturesFromDataTheBucketOrNowhere) {
  auto image = [](const std::string& hash, Json data, int64_t at) {
    return Json{{"hash", hash},    {"data", data},     {"content_type", "image/png"}, {"size", 3},
                {"created_at", 1}, {"updated_at", at}, {"deleted_at", nullptr}};
  };
  put(Table::kImages, {{"hash", "old"}, {"data", "data:x"}, {"size", 6}, {"createdAt", 1}});
  MergeInput in;
  in.table = "images";
  in.rows = {image("inline", "data:text/plain,hi", 1),
             image("bucket", nullptr, 2),
             image("missing", nullptr, 3),
             image("failed", nullptr, 4),
             image("later", "data:a", 5),
             Json{{"hash", "old"}, {"data", nullptr}, {"updated_at", 6}, {"deleted_at", 6}}};
  // Missing and failed both leave no row, but they differ for the cursor: it passes the missing
  // picture at 3 and stops before the failed one at 4, even though rows 5 and 6 are applied.
  in.images["bucket"] = {FetchedImage::Kind::kReady, "data:image/png;base64,AAAA"};
  in.images["missing"] = {FetchedImage::Kind::kMissing, ""};
  in.images["failed"] = {FetchedImage::Kind::kFailed, ""};
  MergeOutcome out = merge(in);
  EXPECT_EQ(row(Table::kImages, "inline")->at("data"), "data:text/plain,hi");
  EXPECT_EQ(row(Table::kImages, "bucket")->at("data"), "data:image/png;base64,AAAA");
  EXPECT_FALSE(row(Table::kImages, "missing"));
  EXPECT_FALSE(row(Table::kImages, "failed"));
  EXPECT_TRUE(row(Table::kImages, "later"));
  EXPECT_FALSE(row(Table::kImages, "old"));
  EXPECT_EQ(out.removedImages, std::vector<std::string>{"old"});
  EXPECT_EQ(out.cursor, 3) << "a failed download is fetched again next time";
}

TEST_F(LocalRowsTest, MalformedRowsAndASwitchedOffRunWriteNothingHarmful) {
  MergeInput in;
  in.table = "projects";
  // A plain string and a row with a numeric id are skipped without failing the merge, and the
  // valid row after them still applies.
  in.rows = {Json("not a row"), Json{{"id", 5}, {"updated_at", 9}}, remoteProject("ok", 10)};
  MergeOutcome out = merge(in);
  EXPECT_TRUE(row(Table::kProjects, "ok"));
  EXPECT_EQ(out.cursor, 10);

  in.rows = {remoteProject("late", 20)};
  // With stillCurrent answering false the merge must end in an error and leave both the rows and
  // the cursor as they were.
  in.stillCurrent = [] { return false; };
  // Calls awaitResult directly because merge goes through on, which would count the expected error
  // as a test failure.
  auto r = awaitResult<MergeOutcome>([&](auto done) {
    db_->run<MergeOutcome>([&](Database& db) { return mergePulledRows(db, in, [](const std::string&) {}); }, done);
  });
  EXPECT_FALSE(r.ok());
  EXPECT_FALSE(row(Table::kProjects, "late"));
  EXPECT_EQ(cursor("projects"), 10);
}

// An entry is removed only if its operation and time both equal those of the sent copy, so a
// change recorded during a push stays queued.
TEST_F(LocalRowsTest, OnlyEntriesStillAsSentAreAcknowledged) {
  pending("tasks", "same", 10);
  pending("tasks", "changed", 10);
  pending("projects", "p", 10, OutboxOp::kDelete);
  std::vector<OutboxEntry> sent = {{"tasks", "same", OutboxOp::kUpsert, 10},
                                   {"tasks", "changed", OutboxOp::kUpsert, 10},
                                   {"projects", "p", OutboxOp::kUpsert, 10}};
  pending("tasks", "changed", 11);  // recorded anew while the push ran
  exec([&](Database& db) { return deleteSentEntries(db, sent); });
  EXPECT_FALSE(entry("tasks", "same"));
  EXPECT_EQ(entry("tasks", "changed")->updatedAt, 11);
  EXPECT_TRUE(entry("projects", "p")) << "a delete is not acknowledged by an upsert";
}

TEST_F(LocalRowsTest, BootstrapQueuesEveryRowAtItsTime) {
  put(Table::kProjects, {{"id", "p"}, {"name", "P"}, {"createdAt", 1}, {"updatedAt", 7}, {"deletedAt", 9}});
  put(Table::kTasks, {{"id", "t"}, {"text", "T"}, {"createdAt", 3}, {"projectId", "p"}});
  put(Table::kFolders, {{"id", "f"}, {"name", "F"}, {"createdAt", 4}, {"updatedAt", 8}});
  put(Table::kImages, {{"hash", "h"}, {"data", "data:x"}, {"size", 6}, {"createdAt", 5}});
  exec([](Database& db) { return store::putMeta(db, "theme", "dark"); });
  exec([](Database& db) { return store::putMeta(db, "timezone", "UTC"); });
  // Projects and folders are queued at their updatedAt (7 and 8), the task and the image at their
  // createdAt (3 and 5). Settings have no time and take the 1000 passed in.
  exec([](Database& db) { return queueEverything(db, 1000); });
  EXPECT_EQ(entry("projects", "p")->updatedAt, 7) << "trashed projects are included";
  EXPECT_EQ(entry("tasks", "t")->updatedAt, 3);
  EXPECT_EQ(entry("folders", "f")->updatedAt, 8);
  EXPECT_EQ(entry("images", "h")->updatedAt, 5);
  EXPECT_EQ(entry("kv_settings", "theme")->updatedAt, 1000);
  EXPECT_FALSE(entry("kv_settings", "timezone"));

  // The entry for p is made by hand at 12, unlike the queued 7, which shows that the pushed
  // updated_at comes from the entry, while deleted_at 9 comes from the record.
  auto rows = on<std::vector<PushRow>>([](Database& db) {
    return readPushRows(db, "projects",
                        {{"projects", "p", OutboxOp::kUpsert, 12}, {"projects", "x", OutboxOp::kUpsert, 1}}, "u");
  });
  ASSERT_EQ(rows.size(), 1u) << "an entry whose record is gone yields no row";
  EXPECT_EQ(rows[0].row["updated_at"], 12);
  EXPECT_EQ(rows[0].row["deleted_at"], 9);

  exec([](Database& db) { return markBootstrapped(db); });
  EXPECT_TRUE(on<bool>([](Database& db) { return readFlag(db, kBootstrappedKey); }));
  // Forgetting clears the bootstrap flag and the outbox entry, but the images flag still reads
  // true afterwards.
  exec([](Database& db) { return forgetSyncState(db); });
  EXPECT_FALSE(on<bool>([](Database& db) { return readFlag(db, kBootstrappedKey); }));
  EXPECT_FALSE(entry("projects", "p"));
  EXPECT_TRUE(on<bool>([](Database& db) { return readFlag(db, kImagesMigratedKey); }));
}

TEST_F(LocalRowsTest, BootstrapLeavesOutWhatItsPullJustWrote) {
  // Each table with one pulled row and one row only this device has; the
  // same key in another table is not confused with the pulled one.
  for (const char* id : {"pulled", "local"}) {
    put(Table::kProjects, {{"id", id}, {"name", "P"}, {"createdAt", 1}});
    put(Table::kTasks, {{"id", id}, {"text", "T"}, {"createdAt", 1}, {"projectId", "local"}});
    put(Table::kFolders, {{"id", id}, {"name", "F"}, {"createdAt", 1}});
    put(Table::kImages, {{"hash", id}, {"data", "data:x"}, {"size", 6}, {"createdAt", 1}});
  }
  exec([](Database& db) { return store::putMeta(db, "theme", "dark"); });
  exec([](Database& db) { return store::putMeta(db, "colors", Json::object()); });
  // Keys to leave out, grouped by table. The one under elsewhere is local, so a lookup by key
  // alone would drop the local rows that are expected in the outbox below.
  const KeysByTable onServer = {{"projects", {"pulled"}}, {"tasks", {"pulled"}},      {"folders", {"pulled"}},
                                {"images", {"pulled"}},   {"kv_settings", {"theme"}}, {"elsewhere", {"local"}}};
  exec([&](Database& db) { return queueEverything(db, 1000, onServer); });
  for (const char* table : {"projects", "tasks", "folders", "images"}) {
    SCOPED_TRACE(table);
    EXPECT_FALSE(entry(table, "pulled"));
    EXPECT_TRUE(entry(table, "local"));
  }
  EXPECT_FALSE(entry("kv_settings", "theme"));
  EXPECT_TRUE(entry("kv_settings", "colors"));

  // A later bootstrap without a pull queues everything again.
  exec([](Database& db) { return queueEverything(db, 1000); });
  EXPECT_TRUE(entry("projects", "pulled"));
}

TEST_F(LocalRowsTest, ImagesAreQueuedOnce) {
  put(Table::kImages, {{"hash", "h"}, {"data", "data:x"}, {"size", 6}, {"createdAt", 5}});
  EXPECT_TRUE(on<bool>([](Database& db) { return queueImagesOnce(db); }));
  // Emptying the outbox shows that the second call is stopped by a mark kept elsewhere, not by
  // entries that are still queued.
  exec([](Database& db) { return store::clearOutbox(db); });
  EXPECT_FALSE(on<bool>([](Database& db) { return queueImagesOnce(db); }));
  EXPECT_FALSE(entry("images", "h"));
}

}  // namespace
}  // namespace velmora::sync
