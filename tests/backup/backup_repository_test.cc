// exportJSON and importJSON on real database files: the file's layout, a
// round trip between two databases, and imports that must change nothing —
// bad files, and a failure injected in the middle of the write transaction.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/backup/backup_images.h"
#include "app/backup/backup_repository.h"
#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::await;
using testing::awaitResult;
using testing::makeFolder;
using testing::makeProject;
using testing::makeTask;
using testing::RawDb;
using testing::TempDir;

// The virtual clock starts here, so stamps made by the store can be compared as exact numbers, and
// fixtures use small offsets from it.
constexpr int64_t kT0 = 1768478400000;  // 2026-01-15T12:00:00Z
const std::string kPng = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==";
// The form a stored picture takes inside a document or board: the scheme followed by the hash of
// the whole data URL text. It must stay below kPng, because globals in one file are initialised in
// the order they are written.
const std::string kRef = "velmora-image://" + imageHashOf(kPng);

Json imageNode(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}, {"alt", "pic"}}}}; }

// A failed export is recorded as a test failure and gives back an empty string. A caller that
// parses the result then fails as well, because Json::parse throws on empty text.
std::string exportText(StoreDatabase& db) {
  auto text = awaitResult<std::string>([&](auto done) { exportJSON(db, std::move(done)); });
  EXPECT_TRUE(text.ok()) << (text.ok() ? "" : text.message());
  return text.ok() ? text.value() : "";
}

// Waits until the import has reported back, so the caller can read the tables straight after. The
// status is returned rather than checked here, since several tests expect a refusal.
Status import(StoreDatabase& db, const std::string& text) {
  return await([&](Done done) { importJSON(db, text, std::move(done)); });
}

// Every stored row of the five data tables and the outbox, as text.
std::vector<std::vector<std::string>> everyRow(const std::string& path) {
  // Reads the database file by its path rather than through the StoreDatabase under test, so the
  // comparison does not depend on the code being checked.
  RawDb raw(path);
  std::vector<std::vector<std::string>> rows;
  for (const char* table : {"projects", "tasks", "folders", "meta", "images", "outbox"}) {
    // The table name is put in front of each row, so equal JSON in two tables cannot be confused.
    // Sorting by the second column, the JSON text, keeps two snapshots comparable whatever order
    // the rows lie in on disk.
    for (auto& row : raw.query(std::string("SELECT '") + table + "', json FROM " + table + " ORDER BY 2")) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// Each test gets a fresh fixture, and with it a database file of its own in a new temporary
// directory.
class BackupRepositoryTest : public ::testing::Test {
 protected:
  BackupRepositoryTest() : clock_(kT0) { db_ = testing::openStore(dir_.db(), &clock_); }

  // Two projects (one trashed, one a board with a picture), two folders (one
  // trashed), tasks with an order, settings, the bridge's settings and one
  // stored picture used twice in a document and once on a board.
  void fill() {
    // The ids, offsets and orders set here are asserted by number and name in the tests below, so
    // a change to this data has to be carried over there. For example, the board is trashed at kT0
    // + 9 and the export test looks for exactly that.
    ProjectRepository& repo = db_->getRepository();
    Project text = makeProject("p-text", kT0, {makeTask("t1", kT0), makeTask("t2", kT0 + 1)});
    text.folderId = "f-live";
    // The same reference appears twice on purpose: the export must fill in both places, and an
    // import must fold them back into one stored picture.
    text.content = {{"type", "doc"}, {"content", Json::array({imageNode(kRef), imageNode(kRef)})}};
    Project board = makeProject("p-board", kT0 + 2);
    board.kind = ProjectKind::kCanvas;
    // A board keeps its picture under data.ref, while a document keeps it under attrs.src, so the
    // two take different paths through export and import.
    board.canvas = Json{{"nodes", Json::array({{{"id", "n1"}, {"type", "image"}, {"data", {{"ref", kRef}}}}})},
                        {"edges", Json::array()},
                        {"viewport", {{"x", 0}, {"y", 0}, {"zoom", 1}}}};
    Folder trashedFolder = makeFolder("f-trash", kT0);
    trashedFolder.deletedAt = kT0 + 5;
    // A braced list is evaluated from left to right and each await finishes before the next
    // starts, so the board exists before it is trashed. All the writes have run by the time the
    // first status is checked. The tasks are reordered to t2, t1, against their creation order, so
    // a lost order would show.
    for (Status s : {await([&](Done d) { repo.upsertProject(text, d); }),
                     await([&](Done d) { repo.upsertProject(board, d); }),
                     await([&](Done d) { repo.softDeleteProject("p-board", kT0 + 9, d); }),
                     await([&](Done d) { repo.upsertFolder(makeFolder("f-live", kT0), d); }),
                     await([&](Done d) { repo.upsertFolder(trashedFolder, d); }),
                     await([&](Done d) { repo.reorderTasks("p-text", {"t2", "t1"}, d); }),
                     await([&](Done d) { repo.reorderProjects({"p-text"}, d); }),
                     await([&](Done d) { repo.setMeta("theme", "dark", d); }),
                     await([&](Done d) { repo.setMeta("timezone", "Europe/Moscow", d); }),
                     await([&](Done d) { repo.setMeta("images-migrated", true, d); }),
                     await([&](Done d) { repo.setMeta("mcp", {{"enabled", true}, {"token", "secret"}}, d); })}) {
      // ASSERT leaves only fill(), not the test that called it; the test is marked as failed but
      // runs on.
      ASSERT_TRUE(s.ok()) << s.message();
    }
    RawDb raw(dir_.db());
    // The picture row is written directly in SQL with createdAt 5, a value that a later import
    // cannot produce from its clock, so a rebuilt row can be told from a copied one. The quoting
    // works because this JSON holds no single quote.
    raw.exec("INSERT INTO images (hash, createdAt, json) VALUES ('" + imageHashOf(kPng) + "', 5, '" +
             Json{{"hash", imageHashOf(kPng)}, {"data", kPng}, {"size", kPng.size()}, {"createdAt", 5}}.dump() + "')");
  }

  // Members are destroyed in reverse order, so the database goes first, while the clock it was
  // given a pointer to and the directory holding its file still exist. Keep db_ last.
  TempDir dir_;
  core::VirtualClock clock_;
  std::unique_ptr<StoreDatabase> db_;
};

TEST_F(BackupRepositoryTest, ExportWritesTheFileInItsOrderWithPicturesInline) {
  fill();
  const auto before = everyRow(dir_.db());
  const std::string text = exportText(*db_);
  const Json file = Json::parse(text);

  // Two-space indentation throughout, exactly as one whole-file dump.
  EXPECT_EQ(text, file.dump(2));
  // The order can be checked on the parsed value because Json keeps members as they stood in the
  // text; a type that sorts its keys would put exportedAt first.
  std::vector<std::string> members;
  for (auto it = file.begin(); it != file.end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"projects", "folders", "tasks", "meta", "exportedAt", "schemaVersion"}));
  EXPECT_EQ(file["exportedAt"], kT0);
  EXPECT_EQ(file["schemaVersion"], 1);

  ASSERT_EQ(file["projects"].size(), 2u);
  const Json& board = file["projects"][0];  // table order: ascending id
  EXPECT_EQ(board["id"], "p-board");
  EXPECT_EQ(board["deletedAt"], kT0 + 9);
  EXPECT_EQ(board["canvas"]["nodes"][0]["data"]["ref"], kPng);
  const Json& doc = file["projects"][1]["content"]["content"];
  EXPECT_EQ(doc[0]["attrs"]["src"], kPng);
  EXPECT_EQ(doc[1]["attrs"]["src"], kPng);
  EXPECT_EQ(file["folders"].size(), 2u);
  EXPECT_EQ(file["tasks"][0]["projectId"], "p-text");
  // The order of tasks travels as a setting keyed by the project's id, not as a field of the
  // tasks.
  EXPECT_EQ(file["meta"]["taskOrder:p-text"], Json::array({"t2", "t1"}));
  EXPECT_FALSE(file["meta"].contains("mcp"));
  EXPECT_FALSE(file["meta"].contains("images-migrated"));
  // Pictures have no member of their own, since each place that uses one carries its data.
  EXPECT_FALSE(file.contains("images"));

  EXPECT_EQ(everyRow(dir_.db()), before) << "export changes nothing";
}

TEST_F(BackupRepositoryTest, AnEmptyDatabaseExportsEmptyMembersAndAMissingPictureKeepsItsReference) {
  // Compared as literal text, so that the member order, the indentation and the one-line form of
  // empty lists and objects are all pinned down.
  EXPECT_EQ(exportText(*db_),
            "{\n  \"projects\": [],\n  \"folders\": [],\n  \"tasks\": [],\n  \"meta\": {},\n  \"exportedAt\": " +
                std::to_string(kT0) + ",\n  \"schemaVersion\": 1\n}");

  Project p = makeProject("p", kT0);
  // No images row has this hash. The export must still succeed and leave the reference as it was,
  // rather than drop the node or write an empty source.
  p.content = {{"type", "doc"}, {"content", Json::array({imageNode("velmora-image://0000")})}};
  ASSERT_TRUE(await([&](Done d) { db_->getRepository().upsertProject(p, d); }).ok());
  EXPECT_EQ(Json::parse(exportText(*db_))["projects"][0]["content"], p.content);
}

TEST_F(BackupRepositoryTest, ARoundTripGivesBackEveryRowWithPicturesAsReferences) {
  fill();
  const std::string text = exportText(*db_);

  TempDir other;
  // One second ahead of the source's clock, so the createdAt of an imported picture shows which
  // database stamped it.
  core::VirtualClock later(kT0 + 1000);
  auto target = testing::openStore(other.db(), &later);
  // This project is not in the file. The table comparison below passes only if the import replaces
  // the old rows instead of merging into them.
  ASSERT_TRUE(await([&](Done d) { target->getRepository().upsertProject(makeProject("old", kT0), d); }).ok());
  ASSERT_TRUE(import(*target, text).ok());

  RawDb a(dir_.db()), b(other.db());
  for (const char* table : {"projects", "tasks", "folders"}) {
    // Whole rows are compared, not just their JSON, so the plain columns must come back too. Equal
    // projects also show that the inline pictures were turned into references again.
    EXPECT_EQ(a.query(std::string("SELECT * FROM ") + table + " ORDER BY 1"),
              b.query(std::string("SELECT * FROM ") + table + " ORDER BY 1"))
        << table;
  }
  // The two settings are filtered out on the source side only, so the target must not have them at
  // all.
  EXPECT_EQ(a.query("SELECT * FROM meta WHERE key NOT IN ('mcp', 'images-migrated') ORDER BY 1"),
            b.query("SELECT * FROM meta ORDER BY 1"));
  // The same picture three times: one row, stamped at the import.
  EXPECT_EQ(b.query("SELECT json FROM images"),
            (std::vector<std::vector<std::string>>{{Json{{"hash", imageHashOf(kPng)},
                                                         {"data", kPng},
                                                         {"size", kPng.size()},
                                                         {"createdAt", kT0 + 1000}}
                                                        .dump()}}));
}

TEST_F(BackupRepositoryTest, AnImportWhileSyncIsActiveEmptiesTheOutbox) {
  fill();
  const std::string text = exportText(*db_);
  db_->setSyncActive(true);
  // With sync on, this change puts one row in the outbox, which the next check confirms before the
  // import is tried.
  ASSERT_TRUE(await([&](Done d) { db_->getRepository().setMeta("theme", "light", d); }).ok());
  RawDb raw(dir_.db());
  ASSERT_EQ(raw.scalar("SELECT count(*) FROM outbox"), "1");

  ASSERT_TRUE(import(*db_, text).ok());
  // Zero means both that the queued change is gone and that the rows written by the import were
  // not queued themselves.
  EXPECT_EQ(raw.scalar("SELECT count(*) FROM outbox"), "0");
  EXPECT_EQ(raw.row("meta", "key", "theme")["value"], "dark");
}

TEST_F(BackupRepositoryTest, BadFilesChangeNothing) {
  fill();
  db_->setSyncActive(true);
  ASSERT_TRUE(await([&](Done d) { db_->getRepository().setMeta("theme", "dark", d); }).ok());
  // The snapshot includes the outbox, so a refused import may neither clear queued changes nor add
  // to them.
  const auto before = everyRow(dir_.db());
  const std::string good = exportText(*db_);
  // The fifth file has a well-formed project ahead of its bad task list; an importer that wrote
  // rows while still reading would leave that project behind.
  const std::string cases[] = {
      "",
      good.substr(0, good.size() / 2),
      R"({"schemaVersion": 2, "projects": []})",
      R"({"schemaVersion": 1.5})",
      R"({"projects": [{"id": "p"}], "tasks": [{"id": "t"}, "task"]})",
      std::string(100'000, '{'),
  };
  for (const std::string& text : cases) {
    Status s = import(*db_, text);
    EXPECT_FALSE(s.ok()) << text.substr(0, 80);
    EXPECT_EQ(everyRow(dir_.db()), before) << text.substr(0, 80);
  }
}

TEST_F(BackupRepositoryTest, AFailureInsideTheWriteTransactionLeavesTheOldDataInPlace) {
  fill();
  db_->setSyncActive(true);
  ASSERT_TRUE(await([&](Done d) { db_->getRepository().setMeta("theme", "dark", d); }).ok());
  const auto before = everyRow(dir_.db());

  // The file is valid; the database refuses one task row, after the tables
  // were cleared and the projects already written.
  Json file = Json::parse(exportText(*db_));
  // The refused row comes after t1 and t2 and before t-after, so the failure falls in the middle
  // of the list with rows written before it and one still to come.
  file["tasks"].push_back({{"id", "t-refused"}, {"projectId", "p-text"}, {"text", "x"}});
  file["tasks"].push_back({{"id", "t-after"}, {"projectId", "p-text"}, {"text", "y"}});
  {
    RawDb raw(dir_.db());
    // In SQLite, ABORT undoes only the failing statement and leaves the transaction open. The old
    // rows therefore come back only if the import rolls back on its own.
    raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON tasks WHEN NEW.id = 't-refused' "
             "BEGIN SELECT RAISE(ABORT, 'disk gave up'); END");
  }
  Status s = import(*db_, file.dump(2));
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.message().find("disk gave up"), std::string::npos) << s.message();
  EXPECT_EQ(everyRow(dir_.db()), before);

  // The same database takes the next write and the next import as usual.
  { RawDb(dir_.db()).exec("DROP TRIGGER refuse"); }
  ASSERT_TRUE(import(*db_, file.dump(2)).ok());
  // Two tasks from fill() and the two added to the file make four.
  EXPECT_EQ(RawDb(dir_.db()).scalar("SELECT count(*) FROM tasks"), "4");
}

TEST_F(BackupRepositoryTest, DeepButAcceptedDocumentsExportAndImportAgain) {
  Json node = {{"type", "paragraph"}};
  // Each turn adds four levels of JSON: an object, its list, the item and its list. After 100
  // turns the paragraph sits 400 levels down, which the import's default depth limit must still
  // accept.
  for (int i = 0; i < 100; ++i) {
    node = {{"type", "bulletList"},
            {"content", Json::array({{{"type", "listItem"}, {"content", Json::array({node})}}})}};
  }
  Project p = makeProject("deep", kT0);
  // The picture goes in as inline data, not as a reference, so it is the import that has to move
  // it to the images table and leave kRef in its place.
  p.content = {{"type", "doc"}, {"content", Json::array({node, imageNode(kPng)})}};
  ASSERT_TRUE(await([&](Done d) { db_->getRepository().upsertProject(p, d); }).ok());
  const std::string text = exportText(*db_);
  ASSERT_TRUE(import(*db_, text).ok());
  Json stored = RawDb(dir_.db()).row("projects", "id", "deep");
  EXPECT_EQ(stored["content"]["content"][0], node);
  EXPECT_EQ(stored["content"]["content"][1]["attrs"]["src"], kRef);
}

}  // namespace
}  // namespace velmora::store
