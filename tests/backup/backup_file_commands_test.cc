// importBackupFile and exportBackupFile on real stores and files: the same
// outcome as the text commands, imports that fail at the file's very end or
// before it is read changing nothing, and exports that fail leaving the
// chosen path as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/command_registry.h"
#include "app/store/backup_commands.h"
#include "tests/store/store_test_support.h"

namespace velmora::store::testing {
namespace {

// Runs the backup commands on real stores in temporary folders and compares mirror states, table
// rows, file names and file bytes. Station joins a hydrated store to a command registry and turns
// asynchronous commands into plain calls. One test exports a filled store as text and as a file,
// imports each into a store of its own and expects equal results. The others run commands that
// must fail and check that the store or the folder is as it was.
std::string readFile(const std::string& path) {
  // Binary mode keeps line ends as they are, since callers compare bytes. A file that cannot be
  // opened reads as empty text.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Lists one level only. The iterator's order is unspecified, so the names are sorted before they
// are compared.
std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Every row of the data tables and the outbox, as text.
std::vector<std::vector<std::string>> everyRow(const std::string& dbPath) {
  RawDb raw(dbPath);
  std::vector<std::vector<std::string>> rows;
  for (const char* table : {"projects", "tasks", "folders", "meta", "images", "outbox"}) {
    // The table name goes into each row so that equal JSON in two tables stays distinct. Sorting
    // by the JSON text makes the result independent of the order of insertion.
    for (auto& row : raw.query(std::string("SELECT '") + table + "', json FROM " + table + " ORDER BY 2")) {
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// A store with its commands registered.
struct Station {
  explicit Station(const std::string& dir) : h(dir) {
    h.hydrate();
    registerBackupCommands(commands, h.store());
  }
  // The reply may arrive only while settle runs, so the result is read after it. A command that
  // never answers becomes a failed result instead of an access to an empty optional.
  core::InvokeResult call(const std::string& name, const Json& args) {
    std::optional<core::InvokeResult> result;
    commands.invokeAsync(name, args, [&](core::InvokeResult r) { result = std::move(r); });
    h.settle();
    EXPECT_TRUE(result) << name << " never answered";
    return result ? *result : core::InvokeResult::failure("no reply");
  }
  // Declared before commands, so it is built first and destroyed last: the registered commands
  // work on its store.
  StoreHarness h;
  core::CommandRegistry commands;
};

// The mirror state without what a device keeps for itself or counts.
Json comparable(const StoreState& state) {
  Json j = stateMirrorJson(state);
  for (const char* local : {"remoteSyncTick", "mcp", "language"}) j.erase(local);
  return j;
}

class BackupFileCommandsTest : public ::testing::Test {
 protected:
  // Projects with tasks, one due on a day, a folder and settings.
  void fill(Station& s) {
    ProjectStore& store = s.h.store();
    store.setTimezone("Europe/Moscow");
    const std::string folder = store.addFolder("Work", std::nullopt);
    const std::string plan = store.addProject("Plan");
    store.moveProjectToFolder(plan, folder);
    // The highlights carry the same task and mark ids as the two records added next, so document
    // and records agree.
    store.updateProjectContent(plan, docOf({{"one", "t1", "m1"}, {"two", "t2", "m2"}}));
    store.addTask(plan, "t1", "task one", "m1");
    store.addTask(plan, "t2", "task two", "m2");
    TaskPatch due;
    // The last millisecond of 14 March 2026 in Moscow, the zone set above. A date-only value
    // already at its day's end comes through an import unchanged, so source and target can be
    // equal.
    due.dueDate = 1773521999999;
    due.dueHasTime = false;
    store.updateTaskDetails(plan, "t1", due);
    store.addProject("Board", ProjectKind::kCanvas);
    store.setTheme(Theme::kDark);
    s.h.settle();
  }

  // One folder for each store and one for backup files. files_ holds no database, so its listing
  // shows just what the tests and commands put there.
  TempDir sourceDir_, textDir_, fileDir_, files_;
};

TEST_F(BackupFileCommandsTest, TheFileCommandsGiveWhatTheTextCommandsGive) {
  Station source(sourceDir_.path());
  fill(source);
  const std::string path = files_.path() + "/backup.json";
  // Gives the export a file to replace. The temporary stream closes at the end of the statement,
  // so its bytes are written before the command runs.
  std::ofstream(path) << "an older file";

  core::InvokeResult text = source.call("exportBackup", Json::object());
  ASSERT_TRUE(text.ok) << text.error;
  core::InvokeResult written = source.call("exportBackupFile", {{"path", path}});
  ASSERT_TRUE(written.ok) << written.error;
  EXPECT_TRUE(written.result.is_null());
  EXPECT_EQ(readFile(path), text.result.get<std::string>()) << "the same bytes, the older file replaced";
  EXPECT_EQ(namesIn(files_.path()), std::vector<std::string>{"backup.json"}) << "no temporary file is left";

  Station viaText(textDir_.path()), viaFile(fileDir_.path());
  // Both targets start with a project the backup lacks. Equality with the source then shows that
  // an import replaces the data and does not merge it.
  viaText.h.store().addProject("Replaced");
  viaFile.h.store().addProject("Replaced");
  viaFile.h.events.clear();
  ASSERT_TRUE(viaText.call("importBackup", {{"text", text.result}}).ok);
  core::InvokeResult imported = viaFile.call("importBackupFile", {{"path", path}});
  ASSERT_TRUE(imported.ok) << imported.error;

  EXPECT_EQ(comparable(viaFile.h.state()), comparable(viaText.h.state()));
  EXPECT_EQ(comparable(viaFile.h.state()), comparable(source.h.state()));
  EXPECT_EQ(everyRow(fileDir_.db()), everyRow(textDir_.db()));
  EXPECT_EQ(viaFile.h.eventsNamed("app:reload").size(), 1u);
  // Loads the state again from the database, which shows that the import was stored and not only
  // applied in memory.
  viaFile.h.restart();
  EXPECT_EQ(comparable(viaFile.h.state()), comparable(source.h.state()));
}

TEST_F(BackupFileCommandsTest, ImportsThatFailChangeNothing) {
  Station source(sourceDir_.path());
  fill(source);
  const std::string good = source.call("exportBackup", Json::object()).result.get<std::string>();
  Station target(fileDir_.path());
  target.h.store().addProject("Mine");
  target.h.settle();
  const Json stateBefore = stateMirrorJson(target.h.state());
  const auto rowsBefore = everyRow(fileDir_.db());
  target.h.events.clear();

  std::string badLastTask = good;
  // Finds the end of the tasks array, which stands just before meta, and adds a task without an
  // id. With two good tasks the bad one has index 2, so the reader has accepted records before it
  // fails.
  badLastTask.insert(good.rfind("\n  ],\n  \"meta\""), ",\n    {\"projectId\": \"no id\"}");
  std::string newerAtTheEnd = good;
  // The replaced text, from the opening quote to the digit 1, is 18 characters long. The version
  // stands after the records here, so it must be honoured even when it is read late.
  newerAtTheEnd.replace(good.rfind("\"schemaVersion\": 1"), 18, "\"schemaVersion\": 3");
  auto write = [&](const std::string& name, const std::string& text) {
    const std::string path = files_.path() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  };
  std::filesystem::create_directory(files_.path() + "/folder");

  // The truncated file lacks only its last two characters. The other cases fail on a record, on
  // the version, or before any content is read.
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {write("truncated.json", good.substr(0, good.size() - 2)),
       "Invalid backup: the file ends too early (it may be truncated)."},
      {write("bad-last.json", badLastTask),
       "Invalid backup: tasks[" + std::to_string(Json::parse(good)["tasks"].size()) + "] has no text id."},
      {write("newer.json", newerAtTheEnd),
       "This backup was made by a newer version of Velmora (schema 3, supported 1). Update the app to import it."},
      {files_.path() + "/missing.json",
       "Could not open the backup file " + files_.path() + "/missing.json: No such file or directory."},
      {files_.path() + "/folder", "Could not open the backup file " + files_.path() + "/folder: it is a folder."},
  };
  for (const auto& c : cases) {
    core::InvokeResult r = target.call("importBackupFile", {{"path", c.path}});
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_EQ(r.error, c.error);
    // The cases share one target, so a change left behind by one import would show here at once.
    // The rows are compared too, as memory and database could differ.
    EXPECT_EQ(stateMirrorJson(target.h.state()), stateBefore) << c.path;
    EXPECT_EQ(everyRow(fileDir_.db()), rowsBefore) << c.path;
  }
  EXPECT_TRUE(target.h.eventsNamed("app:reload").empty());
  EXPECT_FALSE(target.call("importBackupFile", {{"path", 7}}).ok);
}

TEST_F(BackupFileCommandsTest, ExportsThatFailLeaveThePathAsItWas) {
  Station source(sourceDir_.path());
  fill(source);
  const std::string folder = files_.path() + "/folder";
  std::filesystem::create_directory(folder);
  // Makes the folder non-empty, so that the last check can tell whether the export touched its
  // contents.
  std::ofstream(folder + "/inside") << "kept";

  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {files_.path() + "/no-such-folder/backup.json",
       "Export failed: could not write " + files_.path() + "/no-such-folder/backup.json: No such file or directory"},
      {folder, "Export failed: could not write " + folder + ": Is a directory"},
  };
  for (const auto& c : cases) {
    core::InvokeResult r = source.call("exportBackupFile", {{"path", c.path}});
    EXPECT_FALSE(r.ok) << c.path;
    EXPECT_EQ(r.error, c.error);
  }
  // The single name also shows that the export did not create the absent parent folder.
  EXPECT_EQ(namesIn(files_.path()), std::vector<std::string>{"folder"}) << "no temporary file is left";
  EXPECT_EQ(readFile(folder + "/inside"), "kept");
}

}  // namespace
}  // namespace velmora::store::testing
