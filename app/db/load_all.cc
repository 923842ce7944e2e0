/*
 * Loading has two stages. readStoredRows copies the rows out within one read transaction while a
 * second thread parses the task rows; assembleLoadedData then works without the database, parsing
 * the other tables, attaching tasks to their projects, sorting by the id lists held in meta and
 * splitting off trashed items. A row that does not parse is dropped with a warning, whereas an SQL
 * error fails the load. Warnings collected on worker threads are passed to `warn` by the calling
 * thread alone, after the workers' results are in.
 */
#include "app/db/load_all.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "app/db/json_parse.h"
#include "app/db/local_writes.h"

namespace velmora::store {

namespace {

using Warn = std::function<void(const std::string&)>;
using Rows = std::vector<std::pair<std::string, std::string>>;

// Runs fn(i, warnings) for i in [0, n) on up to `threads` threads, each over
// a contiguous range; the warnings come back in index order.
void parallelFor(size_t n, unsigned threads, const std::function<void(size_t, ReadWarnings&)>& fn, const Warn& warn) {
  // Allows one thread, plus one more for each full 64 items, up to the caller's limit: 63 items
  // use 1 thread, 100 at most 2. The outer max turns a limit of 0 into 1, which also keeps the
  // division below valid.
  threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(n / 64 + 1)));
  std::vector<ReadWarnings> warnings(threads);
  auto work = [&](unsigned t) {
    // Neighbouring ranges share their boundary, so no index is missed or run twice: 10 items on 3
    // threads give [0,3), [3,6) and [6,10).
    size_t begin = n * t / threads, end = n * (t + 1) / threads;
    for (size_t i = begin; i < end; ++i) fn(i, warnings[t]);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
  // The calling thread takes range 0 itself, which is why the pool starts at 1.
  work(0);
  for (auto& th : pool) th.join();
  for (auto& list : warnings) {
    for (auto& w : list) warn(w);
  }
}

// Parses a row's text, freeing it. Empty when malformed (and warned).
std::optional<Json> parseRow(const char* table, const std::string& key, std::string& text, ReadWarnings& warnings) {
  auto j = parseJson(text);
  // Swapping with a temporary gives the buffer back, where clear() would keep its capacity. The
  // row's text is gone afterwards, so a row can be parsed only once.
  std::string().swap(text);
  if (!j || !j->is_object()) {
    warnings.push_back(std::string("[store] ") + table + " row " + key + " skipped: malformed JSON");
    return std::nullopt;
  }
  return j;
}

// One row's record, or nothing (and why, in `warnings`).
template <typename Record, typename FromJson>
std::optional<Record> parseOne(const char* table, std::pair<std::string, std::string>& row, FromJson& fromJson,
                               ReadWarnings& warnings) {
  auto& [key, text] = row;
  auto j = parseRow(table, key, text, warnings);
  if (!j) return std::nullopt;
  // Collected apart so that each gets the "[store]" prefix, and so that they precede the skip
  // message if the record is refused.
  ReadWarnings recordWarnings;
  auto record = fromJson(*j, &recordWarnings);
  for (auto& w : recordWarnings) warnings.push_back("[store] " + w);
  if (!record.ok()) {
    warnings.push_back(std::string("[store] ") + table + " row " + key + " skipped: " + record.message());
    return std::nullopt;
  }
  return std::move(record.value());
}

// The result is sized up front and each index writes only its own slot, so the threads need no
// lock. A skipped row leaves an empty slot, which callers must check for. The threads share one
// fromJson, so it must allow concurrent calls.
template <typename Record, typename FromJson>
std::vector<std::optional<Record>> parseRecords(const char* table, Rows& rows, FromJson fromJson, unsigned threads,
                                                const Warn& warn) {
  std::vector<std::optional<Record>> out(rows.size());
  parallelFor(
      rows.size(), threads,
      [&](size_t i, ReadWarnings& warnings) { out[i] = parseOne<Record>(table, rows[i], fromJson, warnings); }, warn);
  return out;
}

// Used by both TaskParser and the parallel path in assembleLoadedData, so either route turns a row
// into a Task the same way.
Result<Task> taskRecord(const Json& j, ReadWarnings* w) { return taskFromJson(j, w); }

// Parses task rows on its own thread as the reader hands them over in
// batches, so that reading the table and parsing it overlap.
class TaskParser {
 public:
  TaskParser() : worker_([this] { run(); }) {}
  // Joins even when readStoredRows returns early on an error; destroying a thread that is still
  // joinable would end the program.
  ~TaskParser() { finish(); }

  // Never waits for parsing to catch up. Call it only before finish(), as the worker may have left
  // afterwards.
  void add(Rows batch) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(batch));
    }
    wake_.notify_one();
  }
  // Waits for the last batch; the records in the order they were added.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      // A repeated call returns at once, so an explicit finish() followed by the destructor joins
      // just once.
      if (closed_) return;
      closed_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }
  // The worker fills these two lists without the lock; read them only after finish() has joined
  // it.
  std::vector<std::optional<Task>> records;
  ReadWarnings warnings;

 private:
  void run() {
    auto fromJson = taskRecord;
    for (;;) {
      Rows batch;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
        // Being closed is not enough to leave: batches queued before finish() are still parsed
        // first.
        if (queue_.empty()) return;
        batch = std::move(queue_.front());
        queue_.pop_front();
      }
      for (auto& row : batch) records.push_back(parseOne<Task>("tasks", row, fromJson, warnings));
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Rows> queue_;
  bool closed_ = false;
  std::thread worker_;  // last: started once the rest is ready
};

// Sorts by position in `order` (a list of ids), unlisted last, then by
// createdAt; stable, so remaining ties keep their order (ascending id).
// Without a list nothing moves, unless `byCreationWithoutOrder`: then every
// item is unlisted and they sort by createdAt alone.
template <typename Record>
void sortByOrder(std::vector<Record>& items, const Json* order, bool byCreationWithoutOrder = false) {
  if (!order || !order->is_array()) {
    if (byCreationWithoutOrder) {
      std::stable_sort(items.begin(), items.end(),
                       [](const Record& a, const Record& b) { return a.createdAt < b.createdAt; });
    }
    return;
  }
  // The keys are views into the strings of `order`, which must stay unchanged during the sort.
  // emplace keeps the first position of a repeated id: ["b","a","b"] puts b at 0 and a at 1, and
  // an item c sorts after both.
  std::unordered_map<std::string_view, size_t> position;
  for (size_t i = 0; i < order->size(); ++i) {
    const Json& id = (*order)[i];
    if (id.is_string()) position.emplace(id.get_ref<const std::string&>(), i);
  }
  constexpr size_t kUnlisted = std::numeric_limits<size_t>::max();
  auto posOf = [&](const Record& r) {
    auto it = position.find(r.id);
    return it == position.end() ? kUnlisted : it->second;
  };
  std::stable_sort(items.begin(), items.end(), [&](const Record& a, const Record& b) {
    size_t pa = posOf(a), pb = posOf(b);
    if (pa != pb) return pa < pb;
    return a.createdAt < b.createdAt;
  });
}

}  // namespace

// Folders are grouped by parent, those without one under "root", and the groups are joined in the
// order their parents first appear. Given A (root), B (in A) and C (root), the result is A, C, B.
// If meta holds no folder order at all, the list comes back untouched; a group lacking its own
// list keeps its incoming order.
std::vector<Folder> orderFolders(std::vector<Folder> folders, const std::unordered_map<std::string, Json>& meta) {
  bool anyOrder = false;
  for (const auto& [key, value] : meta) {
    if (key.starts_with("folderOrder:") && value.is_array()) anyOrder = true;
  }
  if (!anyOrder) return folders;
  std::vector<std::string> parents;  // in order of first appearance
  std::unordered_map<std::string, std::vector<Folder>> groups;
  for (Folder& f : folders) {
    std::string parent = f.parentId ? *f.parentId : std::string("root");
    auto [it, inserted] = groups.try_emplace(parent);
    if (inserted) parents.push_back(parent);
    it->second.push_back(std::move(f));
  }
  std::vector<Folder> out;
  out.reserve(folders.size());
  for (const std::string& parent : parents) {
    auto& group = groups[parent];
    auto order = meta.find("folderOrder:" + parent);
    if (order != meta.end()) sortByOrder(group, &order->second);
    for (Folder& f : group) out.push_back(std::move(f));
  }
  return out;
}

// Without a list, tasks fall back to creation time, while projects stay as they came.
void sortTasksByOrder(std::vector<Task>& tasks, const Json* order) { sortByOrder(tasks, order, true); }
void sortProjectsByOrder(std::vector<Project>& projects, const Json* order) { sortByOrder(projects, order); }

namespace {

// A project row read without its documents: the record holds none.
Result<Project> projectWithoutDocuments(const Json& row, ReadWarnings* warnings) {
  auto project = projectFromJson(row, warnings);
  if (project.ok()) project.value().dropDocuments();
  return project;
}

Result<Rows> readTable(Database& db, Table table) {
  Rows rows;
  auto keep = [&](std::string_view key, std::string_view json) {
    rows.emplace_back(std::string(key), std::string(json));
    return Status::Ok();
  };
  Status s = table == Table::kProjects ? forEachProjectMeta(db, keep) : forEachRow(db, table, keep);
  if (!s.ok()) return s;
  return rows;
}

}  // namespace

namespace {

// The task rows, handed to `parser` every few thousand.
Status readTasksInto(Database& db, TaskParser& parser) {
  constexpr size_t kBatch = 4096;
  Rows batch;
  batch.reserve(kBatch);
  Status s = forEachRow(db, Table::kTasks, [&](std::string_view key, std::string_view json) {
    batch.emplace_back(std::string(key), std::string(json));
    if (batch.size() == kBatch) {
      parser.add(std::move(batch));
      // A moved-from vector has no dependable contents, so the next batch starts from a new one.
      batch = Rows();
      batch.reserve(kBatch);
    }
    return Status::Ok();
  });
  // Hands over the remainder: 10000 rows go out as 4096, 4096 and 1808. After a failure it is left
  // out, as the caller drops the whole result.
  if (s.ok() && !batch.empty()) parser.add(std::move(batch));
  return s;
}

}  // namespace

Result<StoredRows> readStoredRows(Database& db) {
  // One transaction makes every table come from the same snapshot; otherwise a write between two
  // reads could leave tasks whose project was not read.
  Status s = db.exec("BEGIN");
  if (!s.ok()) return s;
  StoredRows out;
  TaskParser parser;
  // A null Rows pointer marks the table that is streamed to the parser, so out.tasks stays
  // unfilled.
  const std::pair<Table, Rows*> tables[] = {{Table::kProjects, &out.projects},
                                            {Table::kFolders, &out.folders},
                                            {Table::kTasks, nullptr},
                                            {Table::kMeta, &out.meta}};
  for (const auto& [table, rows] : tables) {
    Status read = Status::Ok();
    if (rows) {
      auto all = readTable(db, table);
      if (all.ok()) *rows = std::move(all.value());
      read = all.status();
    } else {
      read = readTasksInto(db, parser);
    }
    if (!read.ok()) {
      db.exec("ROLLBACK");
      return Status::Error(std::string("reading ") + tableSpec(table).name + " failed: " + read.message());
    }
  }
  // Committed before finish(), so the read transaction does not stay open while the last tasks are
  // parsed.
  s = db.exec("COMMIT");
  if (!s.ok()) return s;
  parser.finish();
  out.tasksParsed = true;
  out.parsedTasks = std::move(parser.records);
  out.taskWarnings = std::move(parser.warnings);
  return out;
}

LoadedData assembleLoadedData(StoredRows rows, const Warn& warn, unsigned threads) {
  // hardware_concurrency() may return 0 when the count is unknown; the clamp turns that into 1 and
  // caps large machines at 4.
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);

  // Meta first: the orders and the settings.
  std::unordered_map<std::string, Json> meta;
  MetaRows metaRows;
  {
    ReadWarnings warnings;
    for (auto& [key, text] : rows.meta) {
      auto j = parseRow("meta", key, text, warnings);
      if (!j) continue;
      auto value = j->find("value");
      Json v = value == j->end() ? Json() : std::move(*value);
      // The value is kept twice, for the settings and for lookups by key, and the copy has to come
      // before the move. A row with no "value" member is stored as JSON null.
      metaRows.emplace_back(key, v);
      meta.emplace(key, std::move(v));
    }
    for (auto& w : warnings) warn(w);
  }
  // Returns a pointer into `meta`, which must not change while the pointer is in use; null when
  // the key is absent.
  auto metaValue = [&](const std::string& key) -> const Json* {
    auto it = meta.find(key);
    return it == meta.end() ? nullptr : &it->second;
  };

  auto parsedProjects = parseRecords<Project>("projects", rows.projects, projectWithoutDocuments, threads, warn);
  std::vector<std::optional<Task>> parsedTasks;
  if (rows.tasksParsed) {
    parsedTasks = std::move(rows.parsedTasks);
    for (auto& w : rows.taskWarnings) warn(w);
  } else {
    parsedTasks = parseRecords<Task>("tasks", rows.tasks, taskRecord, threads, warn);
  }
  auto parsedFolders = parseRecords<Folder>(
      "folders", rows.folders, [](const Json& j, ReadWarnings* w) { return folderFromJson(j, w); }, threads, warn);

  std::vector<Project> projects;
  projects.reserve(parsedProjects.size());
  std::unordered_map<std::string, size_t> projectIndex;
  for (auto& p : parsedProjects) {
    if (!p) continue;
    // Tasks are taken from the task rows alone, so anything the project record brought along is
    // removed.
    p->tasks.clear();
    // Holds positions in `projects`, so that vector must not be reordered until the tasks have
    // been attached below.
    projectIndex.emplace(p->id, projects.size());
    projects.push_back(std::move(*p));
  }
  parsedProjects.clear();

  for (auto& t : parsedTasks) {
    if (!t) continue;
    // Points into the task's own projectId, so it may not be used after the reset below.
    const std::string* owner = t->projectId.get();
    auto it = owner ? projectIndex.find(*owner) : projectIndex.end();
    if (it == projectIndex.end()) {
      warn("[store] task " + t->id + " skipped: its project " + (owner ? *owner : std::string("(none)")) +
           " does not exist");
      continue;
    }
    t->projectId.reset();
    projects[it->second].tasks.push_back(std::move(*t));
  }
  parsedTasks.clear();
  for (Project& p : projects) sortByOrder(p.tasks, metaValue(writes::taskOrderKey(p.id)), true);
  // Comes after attaching, since sorting makes the positions in projectIndex stale.
  sortByOrder(projects, metaValue(std::string(writes::kProjectOrderKey)));

  std::vector<Folder> folders;
  folders.reserve(parsedFolders.size());
  for (auto& f : parsedFolders) {
    if (f) folders.push_back(std::move(*f));
  }
  folders = orderFolders(std::move(folders), meta);

  LoadedData out;
  ReadWarnings settingsWarnings;
  out.settings = settingsFromMetaRows(metaRows, &settingsWarnings);
  for (auto& w : settingsWarnings) warn("[store] " + w);
  // Splitting after the sort lets the active and the trashed list each keep the sorted order.
  for (Project& p : projects) (p.isTrashed() ? out.trashedProjects : out.projects).push_back(std::move(p));
  for (Folder& f : folders) (f.isTrashed() ? out.trashedFolders : out.folders).push_back(std::move(f));
  return out;
}

}  // namespace velmora::store
