// A ProjectStore on a real database file in a temporary directory, driven
// without a thread: the core loop runs through runPending() on a VirtualClock,
// completions come back through the loop as in the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/clock.h"
#include "app/core/event_bus.h"
#include "app/core/event_loop.h"
#include "app/store/project_store.h"
#include "tests/db/database_test_support.h"

namespace velmora::store::testing {

// 2026-01-15T12:00:00Z
inline constexpr int64_t kT0 = 1768478400000;

class StoreHarness {
 public:
  explicit StoreHarness(const std::string& dir, int64_t startMs = kT0) : dir_(dir), clock_(startMs), loop_(clock_) {
    subscription_ = events_.subscribe([this](const std::string& name, const Json& payload) {
      events.push_back({name, payload});
    });
    open();
  }
  ~StoreHarness() { close(); }

  // Opens the database and a fresh store on it (a "restart").
  void open() {
    StoreDatabaseOptions options;
    options.path = databasePath(dir_);
    options.clock = &clock_;
    options.executor = loopExecutor(loop_);
    // Warnings come from the writer thread; collect them on the loop.
    options.warn = [this](const std::string& line) { loop_.post([this, line] { logs.push_back(line); }); };
    db_ = std::make_unique<StoreDatabase>(std::move(options));
    ProjectStoreOptions so;
    so.loop = &loop_;
    so.database = db_.get();
    so.events = &events_;
    so.log = [this](const std::string& line) { logs.push_back(line); };
    so.themeMirror = [this](std::string_view theme) { themeMirror = std::string(theme); };
    store_ = std::make_unique<ProjectStore>(std::move(so));
  }
  // Writes what is pending and closes everything, as at shutdown.
  void close() {
    if (!store_) return;
    store_->flushPendingWritesAndWait();
    settle();
    store_.reset();
    db_.reset();
    loop_.runPending();
  }
  void restart() {
    close();
    open();
    hydrate();
  }

  // Runs the loop until the writer and the loop are both idle.
  void settle() {
    for (int round = 0; round < 100; ++round) {
      db_->drain();
      if (loop_.runPending() == 0) return;
    }
    ADD_FAILURE() << "store never settled";
  }
  void advance(int64_t ms) {
    clock_.advance(ms);
    settle();
  }
  void hydrate() {
    bool done = false;
    store_->hydrate([&](const Status& s) {
      EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.message());
      done = true;
    });
    settle();
    EXPECT_TRUE(done);
  }

  ProjectStore& store() { return *store_; }
  const StoreState& state() { return store_->state(); }
  StoreDatabase& db() { return *db_; }
  core::VirtualClock& clock() { return clock_; }
  core::EventLoop& loop() { return loop_; }
  core::EventBus& bus() { return events_; }

  // What the database holds now, read through a second, independent load,
  // each project with its documents.
  LoadedData stored() {
    settle();
    auto db = openStore(databasePath(dir_), &clock_);
    return mustLoad(*db);
  }
  // The document of a live or trashed project as the store hands it out.
  Json content(const std::string& id) {
    const Json* c = store_->contentOf(id);
    EXPECT_NE(c, nullptr) << id;
    return c ? *c : Json();
  }
  TriState<Json> canvas(const std::string& id) {
    auto docs = store_->documents(id);
    EXPECT_TRUE(docs.ok() && docs.value()) << id;
    return docs.ok() && docs.value() ? docs.value()->canvas : TriState<Json>();
  }

  size_t logsContaining(const std::string& text) const {
    size_t n = 0;
    for (const auto& l : logs) n += l.find(text) != std::string::npos;
    return n;
  }
  std::vector<Json> eventsNamed(const std::string& name) const {
    std::vector<Json> out;
    for (const auto& [n, p] : events)
      if (n == name) out.push_back(p);
    return out;
  }

  std::vector<std::string> logs;
  std::vector<std::pair<std::string, Json>> events;
  std::string themeMirror;

 private:
  std::string dir_;
  core::VirtualClock clock_;
  core::EventLoop loop_;
  core::EventBus events_;
  core::EventBus::SinkId subscription_ = 0;
  std::unique_ptr<StoreDatabase> db_;
  std::unique_ptr<ProjectStore> store_;
};

inline const Project* findIn(const std::vector<Project>& list, const std::string& id) {
  for (const auto& p : list)
    if (p.id == id) return &p;
  return nullptr;
}
inline const Folder* findFolderIn(const std::vector<Folder>& list, const std::string& id) {
  for (const auto& f : list)
    if (f.id == id) return &f;
  return nullptr;
}

// A document with one paragraph per entry: plain text, or a text highlighted
// as task (taskId, markId) when the entry is {text, taskId, markId}.
struct Para {
  std::string text;
  std::string taskId;
  std::string markId;
};
inline Json docOf(const std::vector<Para>& paras) {
  Json content = Json::array();
  for (const Para& p : paras) {
    Json text = {{"type", "text"}, {"text", p.text}};
    if (!p.taskId.empty())
      text["marks"] = Json::array({{{"type", "taskHighlight"}, {"attrs", {{"taskId", p.taskId}, {"markId", p.markId}}}}});
    content.push_back({{"type", "paragraph"}, {"content", Json::array({text})}});
  }
  return {{"type", "doc"}, {"content", content}};
}

// Counts row writes of a table with a trigger on the real file.
inline void countWrites(const std::string& dbPath, const std::string& table) {
  RawDb raw(dbPath);
  raw.exec("CREATE TABLE IF NOT EXISTS write_log (tbl TEXT, id TEXT)");
  raw.exec("CREATE TRIGGER IF NOT EXISTS log_" + table + "_update AFTER UPDATE ON " + table +
           " BEGIN INSERT INTO write_log VALUES ('" + table + "', NEW.id); END");
  raw.exec("CREATE TRIGGER IF NOT EXISTS log_" + table + "_insert AFTER INSERT ON " + table +
           " BEGIN INSERT INTO write_log VALUES ('" + table + "', NEW.id); END");
}
inline int writesOf(const std::string& dbPath, const std::string& table) {
  RawDb raw(dbPath);
  return std::stoi(raw.scalar("SELECT count(*) FROM write_log WHERE tbl = ?", {table}));
}

}  // namespace velmora::store::testing
