// The streaming reader against the reading it replaced (the whole tree
// first, then the rows), from text and from files read in chunks: the same
// rows for every shape of file, the same messages for every fault, wherever
// in the file and whichever chunk it falls in, and files that cannot be
// opened.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/backup/backup_images.h"
#include "app/backup/backup_import.h"
#include "app/db/row_upgrades.h"
#include "app/shell/time_zone.h"
#include "tests/db/database_test_support.h"

namespace velmora::store {
namespace {

using testing::TempDir;

constexpr int64_t kNow = 1768478400000;     // 2026-01-15T12:00:00Z
// The fault offsets below are built around this size. If the reader's chunk changes and this does
// not, the tests still run but no longer probe the edges between chunks.
constexpr size_t kChunk = size_t{1} << 20;  // the file reader's chunk

// The reading before it streamed, for valid files: parse everything, then
// take the lists, check them, convert.
DatabaseRows readWholeTree(const std::string& text) {
  // Serves as the yardstick for the streaming reader. It throws on text that is not JSON and does
  // not look at schemaVersion, so give it valid files only. When a member is repeated the parser
  // keeps the last value, which is the rule the stream has to match.
  Json file = Json::parse(text);
  DatabaseRows rows;
  // A member that is missing or is not a list counts as an empty list, not as an error.
  auto take = [&file](const char* name) {
    auto it = file.find(name);
    return it != file.end() && it->is_array() ? it->get<std::vector<Json>>() : std::vector<Json>{};
  };
  rows.projects = take("projects");
  rows.tasks = take("tasks");
  rows.folders = take("folders");
  std::string zone;
  if (auto meta = file.find("meta"); meta != file.end() && meta->is_object()) {
    for (auto it = meta->begin(); it != meta->end(); ++it) {
      // The mcp settings are never taken from a file. The time zone is both remembered for the due
      // dates and kept as an ordinary setting.
      if (it.key() == "mcp") continue;
      if (it.key() == "timezone" && it.value().is_string()) zone = it.value().get<std::string>();
      rows.meta.push_back(Json{{"key", it.key()}, {"value", it.value()}});
    }
  }
  // Has to come after the whole meta loop: due dates depend on the zone, and a file may list its
  // tasks before its settings. Without a text timezone, the empty string is passed on.
  const std::string resolved = shell::resolveTimeZone(zone);
  for (Json& task : rows.tasks) reanchorDateOnlyDue(task, resolved);
  // One collector serves all projects, so a picture shared between them is gathered in one place,
  // and the document of a project is searched before its board.
  ImageRowCollector images(kNow);
  for (Json& project : rows.projects) {
    if (auto content = project.find("content"); content != project.end() && content->is_object()) {
      extractDocumentImages(*content, images);
    }
    if (auto canvas = project.find("canvas"); canvas != project.end()) extractCanvasImages(*canvas, images);
  }
  rows.images = std::move(images.rows());
  return rows;
}

// The lists are checked separately so that a failure shows which one differs; the label tells
// which file it was and how it was read.
void expectSameRows(const DatabaseRows& a, const DatabaseRows& b, const std::string& label) {
  EXPECT_EQ(a.projects, b.projects) << label;
  EXPECT_EQ(a.tasks, b.tasks) << label;
  EXPECT_EQ(a.folders, b.folders) << label;
  EXPECT_EQ(a.meta, b.meta) << label;
  EXPECT_EQ(a.images, b.images) << label;
}

class BackupStreamTest : public ::testing::Test {
 protected:
  std::string file(const std::string& text) {
    // The counter gives each call a new name, so files written earlier in a test stay as they
    // were.
    const std::string path = dir_.path() + "/backup-" + std::to_string(files_++) + ".json";
    // The stream is a temporary, closed at the end of this statement, so the text is fully written
    // before the path is handed out. Binary mode keeps the bytes exact, which the offset tests
    // rely on.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // The message of reading `text`, from memory and from a file; both must agree.
  std::string errorOf(const std::string& text, const BackupLimits& limits = {}) {
    // Reads the same text both ways, so each case also checks that cutting it into chunks changes
    // nothing about the message.
    auto fromText = readBackupRows(text, kNow, limits);
    auto fromFile = readBackupFileRows(file(text), kNow, limits);
    // A success gets a text of its own, so a file that is accepted by mistake shows up as a
    // mismatch in the caller's comparison.
    const std::string textMessage = fromText.ok() ? "(imported)" : fromText.message();
    EXPECT_EQ(fromFile.ok() ? "(imported)" : fromFile.message(), textMessage) << text.substr(0, 80);
    return textMessage;
  }

  TempDir dir_;
  int files_ = 0;
};

const std::string kPng = "data:image/png;base64,iVBORw0KGgo=";
const std::string kGif = "data:image/gif;base64,R0lGODlh";

Json imageNode(const std::string& src) { return {{"type", "image"}, {"attrs", {{"src", src}}}}; }

// A library of `n` projects as an export writes it, pictures and due dates
// included, with its members in `order`.
std::string library(int n, const std::vector<std::string>& order) {
  // The members are built first and copied out in the requested order at the end. A name in the
  // order list that is not set here would come out as null.
  Json members = Json::object();
  members["projects"] = Json::array();
  members["tasks"] = Json::array();
  for (int i = 0; i < n; ++i) {
    const std::string id = "p" + std::to_string(i);
    Json paragraphs = Json::array();
    // The paragraphs are there for bulk: with 1500 projects the text must pass two chunks, which
    // the first test checks.
    for (int k = 0; k < 20; ++k) {
      paragraphs.push_back({{"type", "paragraph"},
                            {"content", Json::array({{{"type", "text"}, {"text", "line " + std::to_string(k)}}})}});
    }
    // Odd projects share one picture; even ones add a digit from 0 to 6 to the other. Projects 2
    // and 16 both get 2, so the same picture turns up in places far apart in the file.
    paragraphs.push_back(imageNode(i % 2 ? kPng : kGif + std::to_string(i % 7)));
    Json project = {
        {"id", id}, {"name", "Project " + std::to_string(i)}, {"content", {{"type", "doc"}, {"content", paragraphs}}}};
    // For an odd multiple of five, such as project 5, the board repeats the picture already in the
    // document.
    if (i % 5 == 0) {
      project["canvas"] = {{"nodes", Json::array({{{"id", "n"}, {"type", "image"}, {"data", {{"ref", kPng}}}}})}};
    }
    members["projects"].push_back(project);
    // Due dates step back by one hour per task, so they fall at many times of day. The LL suffix
    // matters: for task 1499 the product is 5,396,400,000, too large for a 32-bit int.
    members["tasks"].push_back(
        {{"id", "t" + std::to_string(i)}, {"projectId", id}, {"dueDate", 1773521999999 - i * 3600000LL}});
  }
  members["folders"] = Json::array({{{"id", "f1"}, {"name", "Work"}}});
  members["meta"] = {{"timezone", "Europe/Moscow"}, {"mcp", {{"enabled", true}}}, {"theme", "dark"}};
  members["exportedAt"] = kNow;
  members["schemaVersion"] = 1;
  Json file = Json::object();
  for (const std::string& name : order) file[name] = members[name];
  return file.dump(2);
}

TEST_F(BackupStreamTest, StreamedRowsEqualTheWholeTreeReadingsForEveryShapeOfFile) {
  // Here the tasks come before meta, so their due dates are read before the time zone is known;
  // the second order turns that round.
  const std::vector<std::string> exported = {"projects", "folders", "tasks", "meta", "exportedAt", "schemaVersion"};
  const std::vector<std::string> settingsFirst = {"schemaVersion", "meta", "tasks", "folders", "projects"};
  // Repeated keys test that the last value wins in full: project b replaces a together with a's
  // picture, version 9 gives way to 1, and a list replaced by the number 5 leaves no rows. Lists
  // inside an unknown member must not be mistaken for the top-level ones.
  const struct {
    const char* name;
    std::string text;
  } files[] = {
      {"empty object", "{}"},
      {"mistyped members", R"({"projects": {}, "tasks": "x", "folders": null, "meta": [], "exportedAt": "y"})"},
      {"records as given", R"({"projects": [{"id": "p1", "name": 42, "content": "not a document", "extra": [1, 2]}],
          "tasks": [{"id": "t1", "projectId": "p1", "status": "someday"}], "folders": [{"id": "f1", "isOpen": "yes"}],
          "meta": {"theme": "dark", "images-migrated": true, "mcp": {"enabled": true, "token": "known"},
                   "projectOrder": ["p1"], "timezone": "UTC"}})"},
      {"repeated keys", R"({"projects": [{"id": "a", "content": {"type": "doc", "content": [)" +
                            imageNode(kPng).dump() +
                            R"(]}}], "tasks": [{"id": "t", "id": "t2", "dueDate": 1773521999999}],
          "projects": [{"id": "b", "content": {"type": "doc", "content": [)" +
                            imageNode(kGif).dump() + R"(]}}], "meta": {"timezone": "UTC"},
          "meta": {"timezone": "Europe/Moscow", "theme": "dark", "theme": "light"}, "schemaVersion": 9,
          "schemaVersion": 1})"},
      {"a list replaced by a non-list", R"({"folders": [{"id": "f"}], "folders": 5})"},
      {"lists nested elsewhere are not read", R"({"other": {"projects": [{"id": "x"}], "meta": {"a": 1}}})"},
      {"an exported library over several chunks", library(1500, exported)},
      {"settings and version before the lists", library(300, settingsFirst)},
  };
  for (const auto& f : files) {
    const DatabaseRows expected = readWholeTree(f.text);
    auto fromText = readBackupRows(f.text, kNow);
    auto fromFile = readBackupFileRows(file(f.text), kNow);
    ASSERT_TRUE(fromText.ok()) << f.name << ": " << fromText.message();
    ASSERT_TRUE(fromFile.ok()) << f.name << ": " << fromFile.message();
    expectSameRows(fromText.value(), expected, std::string(f.name) + " (text)");
    expectSameRows(fromFile.value(), expected, std::string(f.name) + " (file)");
  }
  EXPECT_GT(library(1500, exported).size(), 2 * kChunk) << "the library must span chunks";
}

// "line L, column C" of the character at `index`, as the reader reports a
// fault found on reading it.
std::string at(const std::string& text, size_t index) {
  const std::string before = text.substr(0, index + 1);
  const size_t lastBreak = before.rfind('\n');
  const size_t column = lastBreak == std::string::npos ? index + 1 : index - lastBreak;
  return "line " + std::to_string(1 + std::count(before.begin(), before.end(), '\n')) + ", column " +
         std::to_string(column);
}

TEST_F(BackupStreamTest, FaultsGiveTheSameMessagesFromFilesWhereverTheyFall) {
  const std::string notJson = "Invalid backup: the file is not valid JSON (";
  const std::string truncated = "Invalid backup: the file ends too early (it may be truncated).";
  // Padding that puts the next character at `offset`, over lines of 100.
  auto padTo = [](std::string text, size_t offset) {
    while (text.size() + 100 < offset) text += "\"" + std::string(96, 'x') + "\",\n";
    // Full lines are 100 characters: two quotes, 96 letters, a comma and a line break. This last
    // piece adds two quotes, a comma and the rest as letters, so the text ends up exactly offset
    // long. At least three characters must remain, or the unsigned subtraction wraps round.
    text += "\"" + std::string(offset - text.size() - 3, 'y') + "\",";
    return text;
  };
  // The version stands last, so the reader has gone through all the rows before it can learn that
  // the file is too new.
  const std::string newerAtEnd = library(50, {"projects", "tasks", "meta", "schemaVersion"});
  std::string newer = newerAtEnd;
  // 18 is the length of the member's text: 15 for the quoted name, then colon, space and digit.
  newer.replace(newer.rfind("\"schemaVersion\": 1"), 18, "\"schemaVersion\": 2");
  const std::string exported = library(1500, {"projects", "folders", "tasks", "meta", "exportedAt", "schemaVersion"});
  std::string badLast = exported;
  // The last closing bracket at two spaces ends the tasks list, as no list follows it in this
  // order. The added text becomes element 1500, after tasks 0 to 1499.
  badLast.insert(badLast.rfind("\n  ]"), ",\n    \"last\"");

  struct Case {
    std::string text;
    std::string expected;
  };
  // The cases also fix which fault wins: a newer version is reported ahead of a bad element, and a
  // syntax error ahead of both. Text that merely stops, even inside a word as in tru, counts as
  // truncated rather than invalid.
  std::vector<Case> cases = {
      {"", "Invalid backup: the file is empty."},
      {" \n\t ", "Invalid backup: the file is empty."},
      {"[]", "Invalid backup: the file does not hold one object."},
      {"\"backup\"", "Invalid backup: the file does not hold one object."},
      {"tru", truncated},
      {"{\"a\": \"x\ny\"}", notJson + "line 2, column 0)."},
      {exported.substr(0, exported.size() - 3), truncated},
      {exported.substr(0, kChunk + 7), truncated},
      {badLast, "Invalid backup: tasks[1500] is not an object."},
      {newer,
       "This backup was made by a newer version of Velmora (schema 2, supported 1). Update the app to import it."},
      {R"({"schemaVersion": 2, "projects": [1]})",
       "This backup was made by a newer version of Velmora (schema 2, supported 1). Update the app to import it."},
      // A refused element is reported only once the text is known to be JSON.
      {R"({"projects": [1], "x": } )", notJson + "line 1, column 24)."},
      // The list it was in was replaced, so it no longer counts.
      {R"({"projects": [1], "projects": [{"id": "p"}], "tasks": [{"id": 2}]})",
       "Invalid backup: tasks[0] has no text id."},
  };
  // These are the last character of the first chunk, the first two of the second, and one shortly
  // after the start of the third.
  for (size_t offset : {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk + 5}) {
    std::string text = padTo("[\n", offset) + "}\n]";
    cases.push_back({text, notJson + at(text, offset) + ")."});
    // The padding stops one short, so the line break lands on offset - 1 and the question mark on
    // offset. At kChunk the break ends one chunk and the fault opens the next, so line and column
    // must carry over; the expected column is 1.
    text = padTo("{\"meta\": [\n", offset - 1) + "\n?]}";
    cases.push_back({text, notJson + at(text, offset) + ")."});
  }
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.text), c.expected) << c.text.substr(0, 60);

  BackupLimits small;
  small.maxDepth = 8;
  // Two objects and eight lists make ten levels, two over the limit.
  EXPECT_EQ(errorOf(R"({"meta": {"a": [[[[[[[[1]]]]]]]]}})", small),
            "Invalid backup: the data is nested more than 8 levels deep.");
  // Starting again from the defaults keeps a single limit lowered at a time, so no other limit can
  // cause the refusal.
  small = BackupLimits{};
  small.maxValues = 5000;
  EXPECT_EQ(errorOf(exported, small), "Invalid backup: the file holds more than 5000 values.");
  small = BackupLimits{};
  small.maxBytes = kChunk;
  EXPECT_EQ(errorOf(exported, small), "Invalid backup: the file is larger than 1 MB.");
}

TEST_F(BackupStreamTest, OnlyRegularFilesAreOpened) {
  const std::string good = file(R"({"projects": [{"id": "p"}]})");
  const std::string link = dir_.path() + "/link.json";
  // A link to a regular file is followed and read; what counts is the file behind it, as the link
  // to a folder further down shows from the other side.
  ASSERT_EQ(::symlink(good.c_str(), link.c_str()), 0);
  auto viaLink = readBackupFileRows(link, kNow);
  ASSERT_TRUE(viaLink.ok()) << viaLink.message();
  EXPECT_EQ(viaLink.value().projects.size(), 1u);

  const std::string folder = dir_.path() + "/folder";
  std::filesystem::create_directory(folder);
  const std::string folderLink = dir_.path() + "/folder-link";
  ASSERT_EQ(::symlink(folder.c_str(), folderLink.c_str()), 0);
  const std::string pipe = dir_.path() + "/pipe";
  // Opening a pipe for reading normally blocks until a writer appears, and there is none here, so
  // a reader that did not guard against this would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string missing = dir_.path() + "/missing.json";

  // The device in the last case never reaches an end, so it has to be refused by its kind, not
  // after reading.
  const struct {
    std::string path;
    std::string expected;
  } cases[] = {
      {missing, "Could not open the backup file " + missing + ": No such file or directory."},
      {folder, "Could not open the backup file " + folder + ": it is a folder."},
      {folderLink, "Could not open the backup file " + folderLink + ": it is a folder."},
      {pipe, "Could not open the backup file " + pipe + ": it is not a regular file."},
      {"/dev/zero", "Could not open the backup file /dev/zero: it is not a regular file."},
  };
  for (const auto& c : cases) {
    auto rows = readBackupFileRows(c.path, kNow);
    ASSERT_FALSE(rows.ok()) << c.path;
    EXPECT_EQ(rows.message(), c.expected);
  }
}

}  // namespace
}  // namespace velmora::store
