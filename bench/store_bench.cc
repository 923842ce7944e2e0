// The project store on the 10,000-project dataset: hydration, and storms of
// actions posted to the running core loop as commands would arrive.
//
// Counters: actions_per_s, longest_loop_block_ms (EventLoop::longestTaskMs),
// write_queue_delay_ms (from the last action's return until the writer thread
// has made every write durable).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <future>
#include <string>

#include "app/core/clock.h"
#include "app/core/event_loop.h"
#include "app/db/data_dir.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "bench/dataset.h"

namespace velmora::store {
namespace {

// The team's shared 10,000-project data directory (bench/dataset.h).
const std::string& dataset() { return bench::sharedDataset(); }

// A copy of the dataset, a running core loop and a hydrated store.
struct Session {
  std::string dir;
  core::SystemClock clock;
  core::EventLoop loop{clock};
  std::unique_ptr<StoreDatabase> db;
  std::unique_ptr<ProjectStore> store;

  Session() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-store-run-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    std::filesystem::copy_file(databasePath(dataset()), databasePath(dir));
    loop.start();
    StoreDatabaseOptions options;
    options.path = databasePath(dir);
    options.executor = loopExecutor(loop);
    db = std::make_unique<StoreDatabase>(std::move(options));
    ProjectStoreOptions so;
    so.loop = &loop;
    so.database = db.get();
    so.log = [](const std::string&) {};
    store = loop.call([&] { return std::make_unique<ProjectStore>(std::move(so)); });
  }
  void hydrate() {
    std::promise<void> done;
    loop.post([&] { store->hydrate([&](const Status&) { done.set_value(); }); });
    done.get_future().wait();
  }
  ~Session() {
    loop.call([&] { store->flushPendingWritesAndWait(); });
    loop.call([&] { store.reset(); });
    db.reset();
    loop.stop();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_Hydrate(benchmark::State& state) {
  dataset();
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    state.ResumeTiming();
    s.hydrate();
    state.PauseTiming();
    s.loop.call([&] { benchmark::DoNotOptimize(s.store->state().projects.size()); });
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Hydrate)->Unit(benchmark::kMillisecond)->Iterations(3);

template <typename Action>
void storm(benchmark::State& state, int count, Action action) {
  dataset();
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    s.hydrate();
    std::vector<std::pair<std::string, std::string>> targets;
    s.loop.call([&] {
      const auto& projects = s.store->state().projects;
      std::vector<const Project*> withTasks;
      for (const Project& p : projects)
        if (!p.tasks.empty()) withTasks.push_back(&p);
      for (int i = 0; i < count; ++i) {
        const Project& p = *withTasks[(size_t(i) * 7919) % withTasks.size()];
        targets.emplace_back(p.id, p.tasks[size_t(i) % p.tasks.size()].id);
      }
    });
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i)
      s.loop.post([&, i] { action(*s.store, targets[i].first, targets[i].second, i); });
    s.loop.call([] {});
    const double actionsMs = msSince(start);
    const double longestMs = double(s.loop.longestTaskMs());
    const auto writeStart = std::chrono::steady_clock::now();
    s.loop.call([&] { s.store->flushPendingWrites(); });
    s.db->drain();  // on this thread, so the wait does not count as a loop block
    const double writeMs = msSince(writeStart);
    state.counters["actions_per_s"] = count / (actionsMs / 1000.0);
    state.counters["longest_loop_block_ms"] = longestMs;
    state.counters["write_queue_delay_ms"] = writeMs;
  }
}

void BM_ToggleTaskStorm(benchmark::State& state) {
  storm(state, 10'000, [](ProjectStore& store, const std::string& project, const std::string& task, int) {
    store.toggleTask(project, task);
  });
}
BENCHMARK(BM_ToggleTaskStorm)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_UpdateProjectContentStorm(benchmark::State& state) {
  storm(state, 1'000, [](ProjectStore& store, const std::string& project, const std::string&, int i) {
    const Project* p = store.findProject(project);
    Json doc = p->content;
    doc["content"].push_back({{"type", "paragraph"},
                              {"content", Json::array({{{"type", "text"}, {"text", "edit " + std::to_string(i)}}})}});
    store.updateProjectContent(project, std::move(doc));
  });
}
BENCHMARK(BM_UpdateProjectContentStorm)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora::store

BENCHMARK_MAIN();
