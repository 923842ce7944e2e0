// Task queries at the size of the shared dataset (10,000 projects, 100,000
// tasks), built in memory: the urgency buckets that the sidebar count and the
// decomposition view ask for on every store change, and the section map of a
// large document.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "app/views/decompose_buckets.h"
#include "app/views/section_map.h"

namespace velmora::views {
namespace {

constexpr int64_t kNow = 1'773'489'600'000;  // 2026-03-14T12:00:00Z
// One day in milliseconds: 24 × 3,600 × 1,000.
constexpr int64_t kDay = 86'400'000;

// The fixed seed gives the same tasks on every run, so timings can be compared. Of the ten equally
// likely rolls, 0 to 2 make a task done and 9 leaves it without a due date. The other due dates
// lie between 30 days before kNow and 60 days after it.
std::vector<store::Project> makeProjects(int projects, int tasksPerProject) {
  std::mt19937 rng(1);
  std::uniform_int_distribution<int64_t> offset(-30 * kDay, 60 * kDay);
  std::uniform_int_distribution<int> pick(0, 9);
  std::vector<store::Project> out(projects);
  for (int p = 0; p < projects; ++p) {
    out[p].id = "p" + std::to_string(p);
    for (int t = 0; t < tasksPerProject; ++t) {
      store::Task task;
      task.id = out[p].id + "-t" + std::to_string(t);
      const int roll = pick(rng);
      if (roll < 3) task.status = store::TaskStatus::kDone;
      if (roll != 9) task.dueDate = kNow + offset(rng);
      out[p].tasks.push_back(std::move(task));
    }
  }
  return out;
}

void BM_DecomposeBuckets(benchmark::State& state) {
  const auto projects = makeProjects(static_cast<int>(state.range(0)), 10);
  size_t listed = 0;
  for (auto _ : state) {
    // allTasks is called inside the timed loop, so gathering the tasks from their projects is part
    // of the result. An argument of 10,000 means 100,000 tasks.
    Buckets b = decomposeBuckets(allTasks(projects), kNow);
    listed = b.overdue.size() + b.soon.size();
    benchmark::DoNotOptimize(b);
  }
  state.counters["tasks"] = static_cast<double>(state.range(0) * 10);
  state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_DecomposeBuckets)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Puts a heading before every twentieth paragraph and one marked task into each paragraph: 100
// blocks give 5 headings and 100 paragraphs, 5,000 give 250 headings.
Json largeDocument(int blocks) {
  Json content = Json::array();
  for (int i = 0; i < blocks; ++i) {
    if (i % 20 == 0) {
      content.push_back({{"type", "heading"}, {"attrs", {{"level", 2}}}, {"content", {{{"type", "text"}, {"text", "Section " + std::to_string(i)}}}}});
    }
    Json mark{{"type", "taskHighlight"}, {"attrs", {{"taskId", "t" + std::to_string(i)}, {"markId", "m" + std::to_string(i)}}}};
    content.push_back({{"type", "paragraph"},
                       {"content",
                        {{{"type", "text"}, {"text", std::string(80, 'x')}},
                         {{"type", "text"}, {"text", "a task of the block"}, {"marks", {mark}}}}}});
  }
  return Json{{"type", "doc"}, {"content", content}};
}

void BM_SectionMap(benchmark::State& state) {
  // The document is built once, before timing starts, and its size is taken after the loop, so
  // neither counts.
  const Json doc = largeDocument(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(sectionMap(doc));
  state.counters["bytes"] = static_cast<double>(doc.dump().size());
}
BENCHMARK(BM_SectionMap)->Arg(100)->Arg(5'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora::views

BENCHMARK_MAIN();
