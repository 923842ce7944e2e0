// Project rows keep their documents in columns of their own; every reader
// above the row functions still sees the row exactly as it was written.
#include "app/db/rows.h"
#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::RawDb;
using testing::TempDir;

// The result has "content" members at several levels, so code that looked for the first or last
// "content" in the text, instead of the row's own member, would go wrong on it.
Json doc(const std::string& text) {
  return {{"type", "doc"},
          {"content", Json::array({{{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}}})}};
}

TEST(ProjectColumns, RowsComposeBackExactlyAndTheirMetadataReadsWithoutDocuments) {
  struct Case {
    const char* name;
    Json row;
    // Whether the row has the member at all. A member that is null counts as present, so case "d"
    // has both.
    bool hasContent, hasCanvas;
  };
  const Case cases[] = {
      {"content between the other members",
       Json::parse(R"({"id":"a","name":"A","content":{"type":"doc"},"createdAt":1,"updatedAt":2})"), true, false},
      {"content and board, unknown members after",
       Json::parse(R"({"id":"b","name":"B","kind":"canvas","content":{"type":"doc"},"canvas":{"nodes":[],"edges":[]},)"
                   R"("createdAt":1,"updatedAt":2,"futureField":{"content":null,"canvas":[1,{"x":"}"}]}})"),
       true, true},
      {"no content member at all", Json::parse(R"({"id":"c","name":"C","createdAt":1,"updatedAt":1})"), false, false},
      {"null content and null board", Json::parse(R"({"id":"d","name":"D","content":null,"canvas":null,"createdAt":1})"),
       true, true},
      {"text that looks like a member",
       Json{{"id", "e"}, {"name", "\"content\":null, {\"canvas\""}, {"content", doc("\"content\":null}")}}, true, false},
      {"board before content", Json::parse(R"({"id":"f","canvas":{"n":1},"name":"F","content":{"type":"doc"}})"), true,
       true},
  };
  // Outlives the block below, which closes the store before RawDb reads the file.
  TempDir dir;
  {
    auto db = testing::openStore(dir.db());
    testing::mustLoad(*db);
    for (const Case& c : cases) {
      Status s = testing::await([&](Done d) {
        // Writes the row through putRow() and not as a Project, so members that Project may not
        // know, such as futureField, reach the database unchanged.
        db->run([row = c.row](Database& raw) { return putRow(raw, Table::kProjects, row); }, d);
      });
      ASSERT_TRUE(s.ok()) << c.name << ": " << s.message();
    }
    // Every reader of whole rows: one row, all rows (backups, sync), by index.
    for (const Case& c : cases) {
      const std::string id = c.row["id"];
      auto one = testing::awaitResult<std::optional<Json>>(
          [&](auto d) { db->run<std::optional<Json>>([id](Database& raw) { return getRow(raw, Table::kProjects, id); }, d); });
      ASSERT_TRUE(one.ok() && one.value()) << c.name;
      // Compares the dumped text, so a member that came back in another position in it would fail
      // too.
      EXPECT_EQ(one.value()->dump(), c.row.dump()) << c.name;
    }
    auto all = testing::awaitResult<DatabaseRows>([&](auto d) { db->getRepository().exportRows(d); });
    ASSERT_TRUE(all.ok());
    ASSERT_EQ(all.value().projects.size(), std::size(cases));
    // Rows are paired with cases by index. The ids run from a to f in the order of insertion, so
    // give a new case a later id and add it at the end.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(all.value().projects[i].dump(), cases[i].row.dump()) << cases[i].name;

    // The documents read apart, as the store reads them.
    for (const Case& c : cases) {
      auto docs = db->readProjectDocuments(c.row["id"].get<std::string>());
      ASSERT_TRUE(docs.ok() && docs.value()) << c.name;
      // Content that is missing and content that is null both read as null here, while the canvas
      // keeps the two apart.
      EXPECT_EQ(docs.value()->content, c.row.value("content", Json())) << c.name;
      EXPECT_EQ(docs.value()->canvas.isPresent(), c.hasCanvas) << c.name;
      if (c.hasCanvas) {
        // A canvas that is present without a value stands for a JSON null.
        EXPECT_EQ(docs.value()->canvas.hasValue() ? *docs.value()->canvas : Json(), c.row["canvas"]) << c.name;
      }
    }
    // An unknown id is a good result without a value, so callers must check both.
    auto missing = db->readProjectDocuments("nobody");
    ASSERT_TRUE(missing.ok());
    EXPECT_FALSE(missing.value().has_value());
  }
  // The json column holds no document text; the columns hold it alone.
  RawDb raw(dir.db());
  for (const Case& c : cases) {
    const std::string id = c.row["id"];
    Json meta = Json::parse(raw.scalar("SELECT json FROM projects WHERE id = ?", {id}));
    // The json column keeps a null "content" where the row had that member. This is how a reader
    // can tell such a row from one that never had it, like case "c".
    EXPECT_EQ(meta.contains("content"), c.hasContent) << c.name;
    EXPECT_TRUE(meta.value("content", Json()).is_null()) << c.name;
    EXPECT_TRUE(meta.value("canvas", Json()).is_null()) << c.name;
    // The column is SQL null only when the member was missing. In case "d" it holds the JSON null
    // as text, so IS NULL gives 0.
    EXPECT_EQ(raw.scalar("SELECT content IS NULL FROM projects WHERE id = ?", {id}), c.hasContent ? "0" : "1") << c.name;
  }
}

TEST(ProjectColumns, LoadingReadsNoDocumentAndAContentUpdateLandsInItsColumn) {
  TempDir dir;
  auto db = testing::openStore(dir.db());
  testing::mustLoad(*db);
  Project p = testing::makeProject("p", 1);
  p.content = doc("first");
  ASSERT_TRUE(testing::await([&](Done d) { db->getRepository().upsertProject(p, d); }).ok());
  ASSERT_TRUE(testing::await([&](Done d) { db->getRepository().updateProjectContent("p", doc("second"), 5, d); }).ok());
  ASSERT_TRUE(testing::await([&](Done d) { db->getRepository().updateProjectMeta("p", {{"name", "Renamed"}}, d); }).ok());

  // Uses loadAll() because mustLoad() would put the documents back and hide whether the load had
  // read them.
  auto loaded = testing::loadAll(db->getRepository());
  ASSERT_TRUE(loaded.ok());
  ASSERT_EQ(loaded.value().projects.size(), 1u);
  const Project& record = loaded.value().projects[0];
  EXPECT_TRUE(record.content.is_null());
  EXPECT_TRUE(record.canvas.isAbsent());
  EXPECT_EQ(record.name, "Renamed");
  // The time set by the content update. The rename that followed passed no updatedAt and left it
  // alone.
  EXPECT_EQ(record.updatedAt, 5);
  auto docs = db->readProjectDocuments("p");
  ASSERT_TRUE(docs.ok() && docs.value());
  // The rename must also leave the document column as the content update wrote it.
  EXPECT_EQ(docs.value()->content, doc("second"));
}

}  // namespace
}  // namespace velmora::store
