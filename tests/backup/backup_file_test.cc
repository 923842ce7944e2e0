// Reading backup files: the version gate, bad and hostile input, the shapes
// the file may take, due dates read in the backup's own zone and pictures
// moved out of documents and boards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/backup/backup_images.h"
#include "app/backup/backup_import.h"

namespace velmora::store {
namespace {

// Feeds backup texts to readBackupRows and checks either the rows it returns or the message it
// fails with. No store is involved: the reader gets the text, this constant as the current time,
// and limits that a test can lower. The refusals come first: version, syntax and size. After them
// come the lenient reading of members, the due dates and the pictures, and the last test uses the
// picture collector directly. The constant reappears as createdAt in picture rows.
constexpr int64_t kNow = 1768478400000;  // 2026-01-15T12:00:00Z

Result<DatabaseRows> read(const std::string& text, const BackupLimits& limits = {}) {
  return readBackupRows(text, kNow, limits);
}

// Success gives a text that matches no expected message, so an unexpected import shows up as a
// plain mismatch.
std::string errorOf(const std::string& text, const BackupLimits& limits = {}) {
  auto rows = read(text, limits);
  return rows.ok() ? "(imported)" : rows.message();
}

TEST(BackupVersionGate, AcceptsVersionOneAndRefusesOthersWithTheirMessages) {
  const std::string newer2 =
      "This backup was made by a newer version of Velmora (schema 2, supported 1). Update the app to import it.";
  // Only a number is judged. The whole number 1 passes, whole numbers above it count as newer, and
  // fractions or values below 1 are not valid. So 1.5 is called invalid rather than newer, and 2.0
  // is reported as schema 2.
  struct Case {
    const char* schemaVersion;  // JSON text; empty: member absent
    std::string expected;       // empty: imports
  } cases[] = {
      {"", ""},
      {"1", ""},
      {"1.0", ""},
      {"\"2\"", ""},  // not a number: counts as 1
      {"null", ""},
      {"2", newer2},
      {"2.0", newer2},
      {"17",
       "This backup was made by a newer version of Velmora (schema 17, supported 1). Update the app to import it."},
      {"1.5", "Invalid backup: schemaVersion 1.5 is not a valid version."},
      {"0", "Invalid backup: schemaVersion 0 is not a valid version."},
      {"-3", "Invalid backup: schemaVersion -3 is not a valid version."},
      {"0.25", "Invalid backup: schemaVersion 0.25 is not a valid version."},
  };
  for (const Case& c : cases) {
    // The version is added after projects and meta, so the gate must work wherever the member
    // stands.
    std::string text = R"({"projects": [], "meta": {})";
    if (*c.schemaVersion) text += std::string(R"(, "schemaVersion": )") + c.schemaVersion;
    text += "}";
    auto rows = read(text);
    if (c.expected.empty()) {
      EXPECT_TRUE(rows.ok()) << c.schemaVersion << ": " << (rows.ok() ? "" : rows.message());
    } else {
      EXPECT_EQ(errorOf(text), c.expected) << c.schemaVersion;
    }
  }
}

TEST(BackupRead, BadInputFailsWithAClearMessage) {
  // Lines and columns count from 1 and point at the offending byte: in the second line of the bad
  // array the brace is character 16. Text that merely stops gets its own message about truncation.
  // In the last case the newer version is reported although projects[0] is bad too.
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", "Invalid backup: the file is empty."},
      {" \n\t", "Invalid backup: the file is empty."},
      {R"({"projects": [{"id": "p1", "name": "Pl)", "Invalid backup: the file ends too early (it may be truncated)."},
      {"{\n  \"projects\": [}\n", "Invalid backup: the file is not valid JSON (line 2, column 16)."},
      {"{\"a\": 1} {}", "Invalid backup: the file is not valid JSON (line 1, column 10)."},
      {"{\"name\": \"\xff\xfe\"}", "Invalid backup: the file is not valid JSON (line 1, column 11)."},
      {"[]", "Invalid backup: the file does not hold one object."},
      {"42", "Invalid backup: the file does not hold one object."},
      {"\"backup\"", "Invalid backup: the file does not hold one object."},
      {R"({"projects": [1]})", "Invalid backup: projects[0] is not an object."},
      {R"({"projects": [{"id": "p"}, null]})", "Invalid backup: projects[1] is not an object."},
      {R"({"tasks": [{"text": "no id"}]})", "Invalid backup: tasks[0] has no text id."},
      {R"({"folders": [{"id": 7}]})", "Invalid backup: folders[0] has no text id."},
      {R"({"schemaVersion": 3, "projects": [1]})",
       "This backup was made by a newer version of Velmora (schema 3, supported 1). Update the app to import it."},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.expected) << c.text;
}

TEST(BackupRead, HostileSizesAreRefusedWithoutExhaustingStackOrMemory) {
  // A million levels would overflow any recursive reader.
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  EXPECT_EQ(errorOf(deep), "Invalid backup: the data is nested more than 512 levels deep.");
  // The depth limit also holds inside a record's content: 600 arrays exceed 512 levels even though
  // the file around them is well formed.
  const std::string deepInDocument =
      R"({"projects": [{"id": "p", "content": )" + std::string(600, '[') + std::string(600, ']') + "}]}";
  EXPECT_EQ(errorOf(deepInDocument), "Invalid backup: the data is nested more than 512 levels deep.");

  BackupLimits small;
  small.maxValues = 1000;
  std::string many = R"({"tasks": [)";
  // Writes 2000 zeros against a limit of 1000. A zero is not a valid task either, so the message
  // shows that the count is reported and not the first bad element.
  for (int i = 0; i < 2000; ++i) many += (i ? "," : "") + std::string("0");
  many += "]}";
  EXPECT_EQ(errorOf(many, small), "Invalid backup: the file holds more than 1000 values.");

  small = BackupLimits{};
  // One string of 2 MB against a limit of 1 MB. It is a single value, so the value count could not
  // catch it.
  small.maxBytes = 1 << 20;
  EXPECT_EQ(errorOf(R"({"meta": {"x": ")" + std::string(2 << 20, 'a') + "\"}}", small),
            "Invalid backup: the file is larger than 1 MB.");
}

TEST(BackupRead, TwoHundredMegabytesOfSmallValuesAreRefusedByTheirCount) {
  // Each "0," takes two bytes, so 200 MB holds about 104 million values, far above the 15 million
  // allowed by the default limits.
  std::string text = R"({"projects": [)";
  text.reserve(200u << 20);
  while (text.size() < (200u << 20)) text += "0,";
  text += "0]}";
  EXPECT_EQ(errorOf(text), "Invalid backup: the file holds more than 15000000 values.");
}

TEST(BackupRead, MissingOrMistypedMembersCountAsEmpty) {
  // A member of the wrong type is read as empty, while a wrong element inside a proper array fails
  // the import. An unreadable exportedAt does not stop it either.
  for (const char* text : {"{}", R"({"projects": {}, "tasks": "x", "folders": null, "meta": []})",
                           R"({"projects": 5, "meta": "settings", "exportedAt": "yesterday"})"}) {
    auto rows = read(text);
    ASSERT_TRUE(rows.ok()) << text << ": " << rows.message();
    EXPECT_TRUE(rows.value().projects.empty() && rows.value().tasks.empty() && rows.value().folders.empty() &&
                rows.value().meta.empty() && rows.value().images.empty())
        << text;
  }
}

TEST(BackupRead, RecordsAreStoredAsGivenAndMetaBecomesRows) {
  auto rows = read(R"({
    "projects": [{"id": "p1", "name": 42, "content": "not a document", "extra": [1, 2]}],
    "tasks": [{"id": "t1", "projectId": "p1", "status": "someday"}],
    "folders": [{"id": "f1", "isOpen": "yes"}],
    "meta": {"theme": "dark", "images-migrated": true, "mcp": {"enabled": true, "port": 9000, "token": "known"},
             "projectOrder": ["p1"], "timezone": "UTC"}
  })");
  ASSERT_TRUE(rows.ok()) << rows.message();
  const DatabaseRows& r = rows.value();
  // The reader does not repair records: a numeric name, a content that is no document and unknown
  // members pass through as they are.
  EXPECT_EQ(r.projects.at(0), Json::parse(R"({"id": "p1", "name": 42, "content": "not a document", "extra": [1, 2]})"));
  EXPECT_EQ(r.tasks.at(0), Json::parse(R"({"id": "t1", "projectId": "p1", "status": "someday"})"));
  EXPECT_EQ(r.folders.at(0), Json::parse(R"({"id": "f1", "isOpen": "yes"})"));
  // Each kept member of meta becomes a row with key and value, in the file's order. Of the five
  // members here, mcp is left out and four remain.
  std::vector<std::string> keys;
  for (const Json& m : r.meta) keys.push_back(m.at("key"));
  // The bridge settings of a file never switch the local bridge on.
  EXPECT_EQ(keys, (std::vector<std::string>{"theme", "images-migrated", "projectOrder", "timezone"}));
  EXPECT_EQ(r.meta.at(0).at("value"), "dark");
}

// 14 March 2026 in Moscow (UTC+3) ends at 20:59:59.999Z.
constexpr int64_t kMarch14EndMoscow = 1773521999999;

TEST(BackupRead, DateOnlyDueDatesAreReadInTheBackupsOwnZone) {
  // The day's end minus 12 hours is 11:59:59.999, and one more millisecond makes it exactly noon.
  const int64_t noonMoscow = kMarch14EndMoscow - 12 * 3600000LL + 1;  // 14 March 12:00 Moscow
  // A due date without dueHasTime, or with it false, is moved to the end of its day in the
  // backup's zone. With dueHasTime true it keeps its instant, and null or text passes through
  // untouched.
  Json file = {{"tasks", Json::array({
                             {{"id", "exact"}, {"projectId", "p"}, {"dueDate", kMarch14EndMoscow}},
                             {{"id", "noon"}, {"projectId", "p"}, {"dueDate", noonMoscow}, {"dueHasTime", false}},
                             {{"id", "timed"}, {"projectId", "p"}, {"dueDate", noonMoscow}, {"dueHasTime", true}},
                             {{"id", "none"}, {"projectId", "p"}, {"dueDate", nullptr}},
                             {{"id", "text"}, {"projectId", "p"}, {"dueDate", "tomorrow"}},
                         })},
               {"meta", {{"timezone", "Europe/Moscow"}}}};
  auto rows = read(file.dump());
  ASSERT_TRUE(rows.ok()) << rows.message();
  const auto& t = rows.value().tasks;
  EXPECT_EQ(t[0].at("dueDate"), kMarch14EndMoscow);
  EXPECT_EQ(t[1].at("dueDate"), kMarch14EndMoscow);
  EXPECT_EQ(t[2].at("dueDate"), noonMoscow);
  EXPECT_TRUE(t[3].at("dueDate").is_null());
  EXPECT_EQ(t[4].at("dueDate"), "tomorrow");

  // Read in another zone, the same instant falls on another day's end.
  file["meta"]["timezone"] = "America/New_York";
  auto inNewYork = read(file.dump());
  ASSERT_TRUE(inNewYork.ok());
  // 20:59:59.999 UTC is 16:59:59.999 in New York, at UTC-4 in mid-March. That day ends 7 hours
  // later: 3 to midnight UTC and 4 more for the zone.
  EXPECT_EQ(inNewYork.value().tasks[0].at("dueDate"), kMarch14EndMoscow + 3 * 3600000LL + 4 * 3600000LL);
}

Json imageNode(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}, {"alt", "a.png"}}}}; }

TEST(BackupRead, InlinePicturesBecomeOneRowPerHashAndReferences) {
  const std::string png = "data:image/png;base64,iVBORw0KGgo=";
  const std::string gif = "data:image/gif;base64,R0lGODlh";
  const std::string hashPng = imageHashOf(png);
  // Puts the picture two levels down, in a list item, so the search must descend through nested
  // content.
  Json nested = {{"type", "bulletList"},
                 {"content", Json::array({{{"type", "listItem"}, {"content", Json::array({imageNode(png)})}}})}};
  Json content = {{"type", "doc"},
                  {"content", Json::array({imageNode(png), nested, imageNode("https://example.org/x.png")})}};
  // Both nodes have a ref with a data URL, but only the first has the type image. The note must
  // keep its text unchanged.
  Json canvas = {{"nodes", Json::array({{{"id", "n1"}, {"type", "image"}, {"data", {{"ref", gif}}}},
                                        {{"id", "n2"}, {"type", "note"}, {"data", {{"ref", png}}}}})},
                 {"edges", Json::array()}};
  Json file = {
      {"projects", Json::array({{{"id", "p1"}, {"content", content}},
                                {{"id", "p2"}, {"kind", "canvas"}, {"content", content}, {"canvas", canvas}}})}};
  auto rows = read(file.dump());
  ASSERT_TRUE(rows.ok()) << rows.message();
  const DatabaseRows& r = rows.value();

  // The PNG is used four times, twice in each project's document, and still gives one row. The GIF
  // from the board gives the second.
  ASSERT_EQ(r.images.size(), 2u);
  // The byte length can serve as the expected size because this data URL is plain ASCII.
  EXPECT_EQ(r.images[0], (Json{{"hash", hashPng}, {"data", png}, {"size", png.size()}, {"createdAt", kNow}}));
  EXPECT_EQ(r.images[1].at("hash"), imageHashOf(gif));
  const std::string ref = "velmora-image://" + hashPng;
  // The canvas project has a document as well, and its pictures must be replaced just like the
  // other's. A web address is not inline data, so it stays.
  for (const Json& p : r.projects) {
    const Json& doc = p.at("content");
    EXPECT_EQ(doc.at("content")[0].at("attrs").at("src"), ref);
    EXPECT_EQ(doc.at("content")[1].at("content")[0].at("content")[0].at("attrs").at("src"), ref);
    EXPECT_EQ(doc.at("content")[2].at("attrs").at("src"), "https://example.org/x.png");
    EXPECT_EQ(doc.at("content")[0].at("attrs").at("alt"), "a.png");
  }
  const Json& nodes = r.projects[1].at("canvas").at("nodes");
  EXPECT_EQ(nodes[0].at("data").at("ref"), "velmora-image://" + imageHashOf(gif));
  EXPECT_EQ(nodes[1].at("data").at("ref"), png) << "only image nodes carry pictures";
}

TEST(BackupImages, SizeCountsCharactersAsTheImagesTableDoes) {
  // Size counts UTF-16 units, not bytes. The prefix "data:," makes 6; the accented letter adds 1
  // for its two bytes, and the emoji adds 2 for its four. In the last case the lone byte and the
  // cut-off sequence add 1 each, which gives 8.
  const struct {
    const char* dataUrl;
    size_t size;
  } cases[] = {
      {"data:,abc", 9},
      {"data:,\xc3\xa9", 7},          // é: one unit
      {"data:,\xf0\x9f\x98\x80", 8},  // emoji: a surrogate pair
      {"data:,\xff\xf0\x9f", 8},      // each ill-formed part: one replacement character
  };
  ImageRowCollector images(kNow);
  for (const auto& c : cases) images.add(c.dataUrl);
  // Four different texts must give four rows in the order they were added, as the loop below pairs
  // rows and cases by index.
  ASSERT_EQ(images.rows().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(images.rows()[i].at("size"), cases[i].size) << i;
  EXPECT_EQ(imageHashOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

}  // namespace
}  // namespace velmora::store
