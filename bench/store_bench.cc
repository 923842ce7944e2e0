// The project store on the 10,000-project dataset: hydration, storms of
// actions posted to the running core loop as commands would arrive, and
// documents read again after the cache dropped them.
//
// Counters: actions_per_s, longest_loop_block_ms (EventLoop::longestTaskMs),
// write_queue_delay_ms (from the last action's return until the writer thread
// has made every write durable), pss_mb (proportional set size of the
// process after hydration, /proc/self/smaps_rollup), hydrate_ms, groups
// (transactions the writer committed). Each figure's target is printed as a
// counter beside it (*_target).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <fstream>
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

// Proportional set size of this process in MB.
double pssMb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pss:", 0) == 0) return double(std::stoll(line.substr(4))) / 1024.0;
  }
  return 0;
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Core start until hydrated: a new store on a copy of the file (the page
// cache warm, as on a second start), the loop's longest task meanwhile, and
// the memory the process holds once hydrated.
void BM_Hydrate(benchmark::State& state) {
  dataset();
  double longest = 0, pss = 0, pssTrimmed = 0, hydrateMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Session s;
    ::malloc_trim(0);
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    s.hydrate();
    s.loop.call([] {});  // the store:changed publication that follows
    hydrateMs = msSince(start);
    state.PauseTiming();
    longest = std::max(longest, double(s.loop.longestTaskMs()));
    s.loop.call([&] { benchmark::DoNotOptimize(s.store->state().projects.size()); });
    pss = pssMb();
    ::malloc_trim(0);  // what the allocator keeps of the load's freed memory
    pssTrimmed = pssMb();
    state.ResumeTiming();
  }
  state.counters["hydrate_ms"] = hydrateMs;
  state.counters["hydrate_ms_target"] = 1000;
  state.counters["pss_mb"] = pss;
  state.counters["pss_mb_target"] = 350;
  state.counters["pss_trimmed_mb"] = pssTrimmed;
  state.counters["longest_loop_block_ms"] = longest;
  state.counters["longest_loop_block_ms_target"] = 50;
}
BENCHMARK(BM_Hydrate)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest document read, dropped from the cache and read again: each
// iteration is one read from the database and its parse.
void BM_DocumentEvictedAndReadAgain(benchmark::State& state) {
  dataset();
  Session s;
  s.hydrate();
  std::string largest;
  s.loop.call([&] {
    // The dataset spreads its 1 MB documents evenly; the first project in
    // id order is one of them.
    size_t best = 0;
    for (const Project& p : s.store->state().projects) {
      auto docs = s.store->documents(p.id);
      if (!docs.ok() || !docs.value()) continue;
      size_t bytes = approximateBytes(*docs.value());
      if (bytes > best) {
        best = bytes;
        largest = p.id;
      }
      if (best > 900'000) break;
    }
    s.store->setDocumentCacheBudget(0);
  });
  size_t bytes = 0;
  for (auto _ : state) {
    s.loop.call([&] {
      const Json* content = s.store->contentOf(largest);
      bytes = content ? approximateJsonBytes(*content) : 0;
      s.store->setDocumentCacheBudget(0);  // dropped again for the next read
    });
  }
  state.counters["document_kb"] = double(bytes) / 1024.0;
  state.counters["reads"] = double(s.loop.call([&] { return s.store->documentReads(); }));
}
BENCHMARK(BM_DocumentEvictedAndReadAgain)->Unit(benchmark::kMillisecond)->Iterations(20);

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
    state.counters["longest_loop_block_ms_target"] = 50;
    state.counters["write_queue_delay_ms"] = writeMs;
    // All actions until every write is durable.
    state.counters["until_durable_ms"] = actionsMs + writeMs;
    state.counters["until_durable_ms_target"] = 2000;
    state.counters["groups"] = double(s.db->groupsCommitted());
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
    Json doc = *store.contentOf(project);
    doc["content"].push_back({{"type", "paragraph"},
                              {"content", Json::array({{{"type", "text"}, {"text", "edit " + std::to_string(i)}}})}});
    store.updateProjectContent(project, std::move(doc));
  });
}
BENCHMARK(BM_UpdateProjectContentStorm)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace velmora::store

BENCHMARK_MAIN();
