// The local database on the shared dataset (10,000 projects, 100,000 tasks,
// 500 folders): loadAll from a newly opened file, and single writes waited
// for until durable.
//
// Counters of BM_LoadAll: peak_mb (peak resident memory during the load, above
// what the process held before it), cpu_s (CPU time of all threads, which
// tells the work apart from waiting on a busy machine), projects, tasks,
// pss_mb (the whole process's proportional set size while it holds the
// loaded records). Targets are printed beside the figures (*_target).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "app/db/data_dir.h"
#include "app/db/store_database.h"
#include "bench/dataset.h"

namespace velmora::store {
namespace {

// A field of /proc/self/status in kB (VmRSS, VmHWM).
int64_t statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  }
  return 0;
}

// Proportional set size of this process in MB.
double pssMb() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Pss:", 0) == 0) return double(std::stoll(line.substr(4))) / 1024.0;
  }
  return 0;
}

// CPU seconds used by the whole process (all threads) so far.
double processCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return sec(u.ru_utime) + sec(u.ru_stime);
}

std::unique_ptr<StoreDatabase> openStore(const std::string& path) {
  StoreDatabaseOptions options;
  options.path = path;
  options.executor = inlineExecutor();
  options.warn = [](const std::string&) {};
  return std::make_unique<StoreDatabase>(std::move(options));
}

template <typename Start>
Status await(Start start) {
  std::promise<Status> done;
  start([&done](const Status& s) { done.set_value(s); });
  return done.get_future().get();
}

void BM_LoadAll(benchmark::State& state) {
  const std::string path = databasePath(bench::sharedDataset());
  for (auto _ : state) {
    state.PauseTiming();
    auto db = openStore(path);
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";  // resets VmHWM to the current size
    const int64_t before = statusKb("VmRSS");
    std::promise<Result<LoadedData>> loaded;
    const double cpuBefore = processCpuSeconds();
    state.ResumeTiming();

    db->getRepository().loadAll([&](Result<LoadedData> r) { loaded.set_value(std::move(r)); });
    Result<LoadedData> result = loaded.get_future().get();

    state.PauseTiming();
    state.counters["cpu_s"] = processCpuSeconds() - cpuBefore;
    if (!result.ok()) {
      state.SkipWithError(result.message().c_str());
      break;
    }
    size_t tasks = 0;
    for (const auto& p : result.value().projects) tasks += p.tasks.size();
    for (const auto& p : result.value().trashedProjects) tasks += p.tasks.size();
    state.counters["peak_mb"] = double(statusKb("VmHWM") - before) / 1024.0;
    state.counters["pss_mb"] = pssMb();
    state.counters["pss_mb_target"] = 350;
    state.counters["projects"] = double(result.value().projects.size() + result.value().trashedProjects.size());
    state.counters["tasks"] = double(tasks);
    result = Status::Error("released");
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LoadAll)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A private copy of the dataset for benchmarks that write.
struct WritableCopy {
  std::string dir;
  std::string projectId;
  std::unique_ptr<StoreDatabase> db;

  WritableCopy() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-db-bench-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    std::filesystem::copy_file(databasePath(bench::sharedDataset()), databasePath(dir));
    sqlite3* raw = nullptr;
    sqlite3_open(databasePath(dir).c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT id FROM projects ORDER BY id LIMIT 1 OFFSET 500", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) projectId = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(raw);
    db = openStore(databasePath(dir));
  }
  ~WritableCopy() {
    db.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// A document of about 100 KB.
Json document100k() {
  Json content = Json::array();
  std::string sentence = "Plan the launch review with the client and write the budget report. ";
  std::string text;
  for (int i = 0; i < 8; ++i) text += sentence;
  while (Json{{"type", "doc"}, {"content", content}}.dump().size() < 100'000) {
    content.push_back({{"type", "paragraph"}, {"content", Json::array({{{"type", "text"}, {"text", text}}})}});
  }
  return {{"type", "doc"}, {"content", content}};
}

void BM_UpdateProjectContent100KB(benchmark::State& state) {
  WritableCopy copy;
  const Json doc = document100k();
  state.counters["document_kb"] = double(doc.dump().size()) / 1024.0;
  int64_t at = 1767225600000;
  for (auto _ : state) {
    state.PauseTiming();
    Json content = doc;
    content["content"][0]["content"][0]["text"] = "edit " + std::to_string(at);
    state.ResumeTiming();
    Status s = await([&](Done d) { copy.db->getRepository().updateProjectContent(copy.projectId, std::move(content), ++at, d); });
    if (!s.ok()) {
      state.SkipWithError(s.message().c_str());
      break;
    }
  }
}
BENCHMARK(BM_UpdateProjectContent100KB)->Unit(benchmark::kMillisecond)->UseRealTime();

Task benchTask(int i) {
  Task t = newTask("bench-task-" + std::to_string(i % 50), "bench-mark", "Benchmark task " + std::to_string(i),
                   1767225600000 + i);
  t.dueDate = 1767225600000 + i;
  return t;
}

void BM_UpsertTask(benchmark::State& state) {
  WritableCopy copy;
  int i = 0;
  for (auto _ : state) {
    Status s = await([&](Done d) { copy.db->getRepository().upsertTask(copy.projectId, benchTask(i++), d); });
    if (!s.ok()) {
      state.SkipWithError(s.message().c_str());
      break;
    }
  }
}
BENCHMARK(BM_UpsertTask)->Unit(benchmark::kMillisecond)->UseRealTime();

// 1,000 upserts started without waiting, as a burst of edits would: time per
// write until all are durable.
void BM_UpsertTaskBurst(benchmark::State& state) {
  WritableCopy copy;
  constexpr int kBurst = 1000;
  for (auto _ : state) {
    for (int i = 0; i < kBurst; ++i) copy.db->getRepository().upsertTask(copy.projectId, benchTask(i));
    copy.db->drain();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_UpsertTaskBurst)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// 10,000 task writes started at once, as 10,000 toggles would start them:
// until the last is durable. The writer commits them in groups.
void BM_TenThousandTaskWritesUntilDurable(benchmark::State& state) {
  WritableCopy copy;
  constexpr int kWrites = 10'000;
  for (auto _ : state) {
    const uint64_t groups = copy.db->groupsCommitted();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kWrites; ++i) copy.db->getRepository().upsertTask(copy.projectId, benchTask(i));
    copy.db->drain();
    state.counters["until_durable_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.counters["until_durable_ms_target"] = 2000;
    state.counters["groups"] = double(copy.db->groupsCommitted() - groups);
  }
}
BENCHMARK(BM_TenThousandTaskWritesUntilDurable)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The largest document (about 1 MB) read from its row and parsed, as the
// store does when it is not in memory.
void BM_ReadLargestDocument(benchmark::State& state) {
  WritableCopy copy;
  std::string id;
  {
    sqlite3* raw = nullptr;
    sqlite3_open(databasePath(copy.dir).c_str(), &raw);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(raw, "SELECT id, length(content) FROM projects ORDER BY length(content) DESC LIMIT 1", -1, &st,
                       nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) {
      id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      state.counters["document_kb"] = double(sqlite3_column_int64(st, 1)) / 1024.0;
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
  }
  // The writer opens the file first, as hydration does in the program.
  copy.db->getRepository().setMeta("bench", 1);
  copy.db->drain();
  for (auto _ : state) {
    auto docs = copy.db->readProjectDocuments(id);
    if (!docs.ok() || !docs.value()) {
      state.SkipWithError("the document could not be read");
      break;
    }
    benchmark::DoNotOptimize(docs.value()->content.size());
  }
}
BENCHMARK(BM_ReadLargestDocument)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velmora::store

BENCHMARK_MAIN();
