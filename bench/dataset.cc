/*
 * Fills a SQLite database with made-up folders, projects, documents and tasks, and hands its
 * directory to the benchmarks. Every random choice comes from one seeded generator, so the order
 * of the calls is part of the result. Folders and the spread of tasks over projects are settled in
 * memory first; then one transaction writes each project with its tasks, followed by the folders
 * and the ordering lists. A marker file beside the database records the spec it was made from,
 * which lets later runs reuse it.
 */
#include "bench/dataset.h"

#include "app/db/schema.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

#include "app/db/data_dir.h"
#include "app/db/database.h"
#include "app/db/rows.h"

namespace velmora::bench {

namespace {

using store::Table;

constexpr int64_t kStart = 1735689600000;  // 2025-01-01T00:00:00Z
constexpr int64_t kDay = 86'400'000;
constexpr const char* kWords[] = {
    "project", "launch",  "review",   "design", "budget", "client",  "release", "draft",   "meeting", "plan",
    "update",  "test",    "deploy",   "report", "market", "survey",  "invoice", "contract", "sprint", "backlog",
    "roadmap", "feature", "research", "write",  "call",   "prepare", "check",   "order",    "email",  "team",
    "quarter", "goal",    "metric",   "user",   "server", "ticket",  "note",    "idea",     "fix",    "scope"};

// The single source of randomness. Adding, removing or moving a call shifts every value drawn
// after it, and so changes the dataset for the same seed.
class Generator {
 public:
  explicit Generator(uint32_t seed) : rng_(seed) {}
  // Both bounds are inclusive, so callers indexing an array pass its size minus one.
  int64_t between(int64_t lo, int64_t hi) { return std::uniform_int_distribution<int64_t>(lo, hi)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  std::string id() {
    static constexpr std::string_view kAlphabet = "useandom-26T198340PX75pxJACKVERYMINDBUSHWOLF_GQZbfghjklqvwyzrict";
    std::string s(21, ' ');
    // The alphabet has 64 characters, so each of the 21 positions carries 6 bits: 126 bits in all,
    // which makes repeats practically impossible.
    for (char& c : s) c = kAlphabet[between(0, 63)];
    return s;
  }
  std::string words(int count) {
    std::string s;
    for (int i = 0; i < count; ++i) {
      if (i) s += ' ';
      s += kWords[between(0, std::size(kWords) - 1)];
    }
    if (!s.empty()) s[0] = static_cast<char>(std::toupper(s[0]));
    return s;
  }
  template <typename T>
  void shuffle(std::vector<T>& v) {
    std::shuffle(v.begin(), v.end(), rng_);
  }

 private:
  std::mt19937_64 rng_;
};

Json textNode(std::string text) { return {{"type", "text"}, {"text", std::move(text)}}; }

// An empty paragraph gets no "content" key at all, rather than an empty array.
Json paragraph(Json content) {
  Json p = {{"type", "paragraph"}};
  if (!content.empty()) p["content"] = std::move(content);
  return p;
}

// A document of about `bytes` serialized bytes: the title, one paragraph per
// task holding its highlight, then prose.
Json makeDocument(Generator& g, const std::string& title, const std::vector<Json>& tasks, int64_t bytes) {
  Json content = Json::array();
  content.push_back({{"type", "heading"}, {"attrs", {{"level", 1}}}, {"content", Json::array({textNode(title)})}});
  // A running estimate: a fixed allowance for the JSON around each node plus the length of its
  // text. This avoids serializing the growing document at every step.
  int64_t size = 80 + static_cast<int64_t>(title.size());
  for (const Json& t : tasks) {
    // The highlight repeats the task's text, id and markId, so document and task row refer to each
    // other.
    Json highlight = textNode(t["text"].get<std::string>());
    highlight["marks"] = Json::array(
        {{{"type", "taskHighlight"}, {"attrs", {{"taskId", t["id"]}, {"markId", t["markId"]}}}}});
    content.push_back(paragraph(Json::array({textNode(g.words(3) + " "), highlight})));
    size += 190 + static_cast<int64_t>(t["text"].get_ref<const std::string&>().size());
  }
  // Title and task paragraphs are written whatever the target, so a document with many tasks may
  // already exceed it and get no prose. The last block can also overshoot a little.
  while (size < bytes) {
    if (g.chance(0.1)) {
      std::string h = g.words(4);
      size += 90 + static_cast<int64_t>(h.size());
      content.push_back({{"type", "heading"}, {"attrs", {{"level", 2}}}, {"content", Json::array({textNode(h)})}});
    } else {
      std::string text = g.words(static_cast<int>(g.between(8, 60))) + ".";
      size += 55 + static_cast<int64_t>(text.size());
      content.push_back(paragraph(Json::array({textNode(std::move(text))})));
    }
  }
  return {{"type", "doc"}, {"content", std::move(content)}};
}

Json makeTask(Generator& g, const std::string& projectId, int64_t createdAt) {
  Json t = Json::object();
  t["id"] = g.id();
  t["text"] = g.words(static_cast<int>(g.between(2, 8)));
  t["markId"] = g.id();
  // Ten equally likely rolls: 0 to 5 give not_started (60%), 6 and 7 in_progress (20%), 8 and 9
  // done (20%).
  int64_t roll = g.between(0, 9);
  std::string status = roll < 6 ? "not_started" : roll < 8 ? "in_progress" : "done";
  const char* priorities[] = {"low", "medium", "high"};
  t["status"] = status;
  t["priority"] = priorities[g.between(0, 2)];
  int64_t due = kStart + g.between(0, 500) * kDay;
  // Two cases in five have no due date, two have a date only, and one has a full hour from 8 to 18
  // UTC with dueHasTime set.
  switch (g.between(0, 4)) {
    case 0:
    case 1: t["dueDate"] = nullptr; break;
    case 2:
    case 3: t["dueDate"] = due + kDay - 1; break;  // date-only, end of the day
    default:
      t["dueDate"] = due + g.between(8, 18) * 3'600'000;
      t["dueHasTime"] = true;
  }
  t["createdAt"] = createdAt;
  t["completedAt"] = status == "done" ? Json(createdAt + g.between(1, 30) * kDay) : Json(nullptr);
  t["updatedAt"] = createdAt + g.between(0, 30) * kDay;
  t["projectId"] = projectId;
  return t;
}

Json idList(const std::vector<std::string>& ids) { return Json(ids); }

// Stops at the first row that fails and returns its status; the rows before it have already been
// put.
Status putAll(store::Database& db, Table table, const std::vector<Json>& rows) {
  for (const Json& row : rows) {
    Status s = store::putRow(db, table, row);
    if (!s.ok()) return s;
  }
  return Status::Ok();
}

}  // namespace

Status makeDataset(const std::string& dir, const DatasetSpec& spec) {
  namespace fs = std::filesystem;
  Status s = store::ensureDataDir(dir);
  if (!s.ok()) return s;
  const std::string path = store::databasePath(dir);
  // The write-ahead log and shared-memory files belong to the old database and must go with it, or
  // SQLite could find a stale log beside the new file. Removing a file that doesn't exist is no
  // error.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path + suffix);

  Generator g(spec.seed);
  // Folders: a tree, the first fifth at the top.
  std::vector<Json> folders;
  std::vector<std::string> folderIds;
  std::map<std::string, std::vector<std::string>> children;  // parent key -> ids
  for (int i = 0; i < spec.folders; ++i) {
    std::string id = g.id();
    // A parent is picked among folders already made, so the tree can't contain a cycle. With 500
    // folders the first 100 are at the top; max(1, ...) keeps folder 0 there for small counts,
    // when no earlier folder exists to choose.
    Json parent = i < std::max(1, spec.folders / 5) ? Json(nullptr) : Json(folderIds[g.between(0, i - 1)]);
    Json f = {{"id", id}, {"name", g.words(2)}, {"isOpen", g.chance(0.5)}, {"parentId", parent},
              {"createdAt", kStart + i * 60'000}};
    if (g.chance(0.01)) f["deletedAt"] = kStart + 400 * kDay;
    children[parent.is_null() ? "root" : parent.get<std::string>()].push_back(id);
    folderIds.push_back(id);
    folders.push_back(std::move(f));
  }

  // Tasks go to projects at random, so a project has ten on average.
  std::vector<std::vector<int64_t>> tasksOf(spec.projects);
  for (int i = 0; i < spec.tasks; ++i) tasksOf[g.between(0, spec.projects - 1)].push_back(i);

  const int large = std::min(spec.largeDocuments, spec.projects);
  const int64_t largeBytes = 1 << 20;
  // Size left for an ordinary document once the large ones are taken from the total. For 100
  // projects averaging 200,000 bytes with 10 large ones: (20,000,000 - 10,485,760) / 90 = 105,713.
  const int64_t regular = spec.projects > large
                              ? (spec.averageDocumentBytes * spec.projects - largeBytes * large) / (spec.projects - large)
                              : 0;

  const int step = large > 0 ? spec.projects / large : 1;  // large documents spread evenly

  auto db = store::Database::open(path, {});
  if (!db.ok()) return db.status();
  std::vector<std::string> projectOrder;
  Json meta = Json::object();
  // One transaction for everything spares a commit per row.
  s = store::inTransaction(*db.value(), [&]() -> Status {
    for (int i = 0; i < spec.projects; ++i) {
      std::string id = g.id();
      const int64_t created = kStart + i * 600'000;
      std::vector<Json> tasks;
      std::vector<std::string> taskIds;
      for (size_t k = 0; k < tasksOf[i].size(); ++k) {
        tasks.push_back(makeTask(g, id, created + static_cast<int64_t>(k) * 1000));
        taskIds.push_back(tasks.back()["id"]);
      }
      // With 105 projects and 10 large documents, step is 10 and projects 0, 10, ... 90 are large;
      // the last test excludes project 100, which would be an eleventh.
      const bool isLarge = large > 0 && i % step == 0 && i / step < large;
      // The range from 1/4 to 7/4 is centred on regular, so the average size holds.
      const int64_t bytes = isLarge ? largeBytes : g.between(regular / 4, regular * 7 / 4);
      std::string name = g.words(3);
      Json p = Json::object();
      p["id"] = id;
      p["name"] = name;
      p["kind"] = "text";
      // The emptiness test guards size() - 1, which would wrap around for an empty list.
      p["folderId"] = g.chance(0.7) && !folderIds.empty() ? Json(folderIds[g.between(0, folderIds.size() - 1)])
                                                          : Json(nullptr);
      p["textColor"] = nullptr;
      p["fillColor"] = nullptr;
      p["content"] = makeDocument(g, name, tasks, bytes);
      p["createdAt"] = created;
      p["updatedAt"] = created + g.between(0, 60) * kDay;
      // About 2% of the projects are in the trash; they keep their rows and tasks but are left out
      // of projectOrder.
      if (g.chance(0.02)) {
        p["deletedAt"] = kStart + 450 * kDay;
      } else {
        projectOrder.push_back(id);
      }
      Status put = store::putRow(*db.value(), Table::kProjects, p);
      if (put.ok()) put = putAll(*db.value(), Table::kTasks, tasks);
      if (!put.ok()) return put;
      // Only about half of the projects get a stored task order; the others have no such key.
      if (g.chance(0.5)) {
        g.shuffle(taskIds);
        meta["taskOrder:" + id] = idList(taskIds);
      }
    }
    g.shuffle(projectOrder);
    meta["projectOrder"] = idList(projectOrder);
    for (auto& [parent, ids] : children) {
      g.shuffle(ids);
      meta["folderOrder:" + parent] = idList(ids);
    }
    meta["theme"] = "dark";
    meta["timezone"] = "Europe/Berlin";
    meta["activeProjectId"] = projectOrder.empty() ? Json(nullptr) : Json(projectOrder.front());
    meta["notifications"] = {{"enabled", true}, {"offsets", {"atDue", "1h"}}};
    Status put = putAll(*db.value(), Table::kFolders, folders);
    // Checking put.ok() first stops at the first failure, including one from the folders, and
    // keeps that status for the return.
    for (auto it = meta.begin(); put.ok() && it != meta.end(); ++it) put = store::putMeta(*db.value(), it.key(), it.value());
    return put;
  });
  if (!s.ok()) return s;
  // Moves the log's content into the main file and empties the log. Benchmarks that write copy
  // only the main file, so it has to be complete by itself.
  return db.value()->exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

const std::string& sharedDataset() {
  // The initializer runs once per process, so the check and any rebuild happen at the first call
  // only.
  static const std::string dir = [] {
    const char* env = std::getenv("VELMORA_BENCH_DATA");
    // One directory per schema version: a program of another version could
    // not open (or would upgrade) the file.
    std::string d = env && *env ? env
                                : (std::filesystem::temp_directory_path() /
                                   ("velmora-bench-dataset-schema" + std::to_string(store::kSchemaVersion)))
                                      .string();
    const DatasetSpec spec;
    // The spec as one line of text. Since it ends in a newline, a missing marker, read as an empty
    // string, never matches.
    std::ostringstream id;
    id << spec.projects << ' ' << spec.tasks << ' ' << spec.folders << ' ' << spec.largeDocuments << ' '
       << spec.averageDocumentBytes << ' ' << spec.seed << '\n';
    const std::string marker = d + "/dataset-spec.txt";
    std::ifstream in(marker);
    std::string existing((std::istreambuf_iterator<char>(in)), {});
    if (existing != id.str() || !std::filesystem::exists(store::databasePath(d))) {
      std::fprintf(stderr, "making the benchmark dataset in %s ...\n", d.c_str());
      Status s = makeDataset(d, spec);
      if (!s.ok()) {
        std::fprintf(stderr, "dataset: %s\n", s.message().c_str());
        std::abort();
      }
      // Written only after makeDataset succeeded, so a first build that is cut short leaves no
      // marker and the next run starts over.
      std::ofstream(marker) << id.str();
    }
    return d;
  }();
  return dir;
}

}  // namespace velmora::bench
