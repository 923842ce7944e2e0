// Search latency over 10,000 projects: the per-keystroke query (the palette's
// path: scan, rank, JSON) and the index rebuild that follows a data change.
//
// Two data sets: the shared benchmark database (10,000 projects, documents of
// 10 KB on average and ten of 1 MB, 100,000 tasks, 500 folders), loaded as
// the store loads it; and one generated here in memory, in English and
// Russian (documents of about 1.5 KB of text with headings, lists and task
// highlights, about 8 tasks per project, 300 folders).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/db/data_dir.h"
#include "app/db/database.h"
#include "app/db/load_all.h"
#include "app/documents/search_index.h"
#include "app/documents/search_service.h"
#include "bench/dataset.h"

namespace {

using velmora::Json;
using velmora::documents::buildSearchIndex;
using velmora::documents::SearchIndex;
using velmora::documents::searchIndex;
namespace store = velmora::store;

// Times search at four points: a query on a finished index, the registered "search" command, a
// search after one project changed, and a full index build. A benchmark's first argument picks the
// data set, 0 for the shared database and 1 for the generated records, and dataSet, dataSetName
// and index must agree on that numbering. Data sets and indexes are function-local statics, made
// on first use and kept until exit, so benchmarks can hold references to them. They are requested
// before the timed loops, which keeps loading and generating out of the figures.
constexpr int kProjects = 10000;
constexpr int kFolders = 300;

// The queries further down rely on words from these two lists, such as "plan", "latency", "budget"
// and "отчёт". Removing one changes what its query measures on the generated set.
const char* const kEnglish[] = {
    "plan",     "project",   "release",   "design",        "review",     "budget",   "launch",   "meeting",
    "customer", "report",    "migration", "database",      "onboarding", "roadmap",  "feedback", "testing",
    "deploy",   "marketing", "research",  "interview",     "schedule",   "invoice",  "contract", "prototype",
    "sprint",   "backlog",   "analytics", "dashboard",     "mobile",     "checkout", "payment",  "security",
    "audit",    "hiring",    "training",  "documentation", "support",    "the",      "and",      "with",
    "for",      "before",    "after",     "next",          "week",       "team",     "update",   "draft",
    "final",    "notes",     "ideas",     "questions",     "risks",      "owner",    "status",   "milestone",
    "quarter",  "goal",      "metric",    "server",        "client",     "api",      "search",   "index",
    "cache",    "latency",   "storage",   "backup",        "sync"};
const char* const kRussian[] = {
    "план",  "проект",  "отчёт",  "встреча", "бюджет",  "задача",  "релиз", "дизайн",    "клиент",  "исследование",
    "сроки", "команда", "неделя", "итоги",   "заметки", "вопросы", "риски", "цель",      "квартал", "обновление",
    "и",     "для",     "после",  "перед",   "с",       "сервер",  "поиск", "резервная", "копия",   "оплата"};

// A xorshift generator with a fixed start, so every run draws the same sequence. The state must
// not be zero, since shifts and xors would then yield zero forever.
struct Rng {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 32);
  }
  // Gives 0 to n - 1; n must be positive, because the remainder by zero is undefined.
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

// All records draw from one random sequence, so a record's content depends on every draw made
// before it. An added, removed or reordered draw changes all that follows, and timings are then no
// longer taken on the same data.
class Generator {
 public:
  std::string word(bool russian) {
    return russian ? kRussian[rng_.below(std::size(kRussian))] : kEnglish[rng_.below(std::size(kEnglish))];
  }
  std::string words(bool russian, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += ' ';
      out += word(russian);
    }
    return out;
  }
  static std::string capitalised(std::string s) {
    // Only an ASCII first letter is raised. A Cyrillic word starts with a byte outside a to z and
    // stays in lower case.
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
  }

  store::Project project(int n) {
    // Every fifth project is Russian, 2,000 of the 10,000.
    const bool russian = n % 5 == 0;
    store::Project p;
    p.id = "project-" + std::to_string(n);
    p.name = capitalised(words(russian, 2 + rng_.below(2))) + " " + std::to_string(n);
    Json content = Json::array();
    content.push_back(heading(1, p.name));
    // Two or three sections of three or four paragraphs each give a project 6 to 12 paragraphs,
    // with at most one task in each.
    const int sections = 2 + rng_.below(2);
    for (int s = 0; s < sections; ++s) {
      content.push_back(heading(2, capitalised(words(russian, 2))));
      const int paragraphs = 3 + rng_.below(2);
      for (int i = 0; i < paragraphs; ++i) {
        Json inline_ = Json::array();
        inline_.push_back(text(capitalised(words(russian, 8 + rng_.below(8))) + " "));
        if (rng_.below(3) != 0) {  // about 8 tasks per project
          store::Task task;
          // The number is the count of tasks added so far, so project 7 gets "project-7-t0", then
          // "project-7-t1". The ids stay unique only because the task is pushed after this line.
          task.id = p.id + "-t" + std::to_string(p.tasks.size());
          task.markId = task.id + "-m";
          task.text = capitalised(words(russian, 3 + rng_.below(4)));
          // The highlight repeats the task's id, mark id and text, which ties the place in the
          // document to the task record. It must be built before the task is moved into the list
          // below.
          inline_.push_back(
              Json{{"type", "text"},
                   {"marks", Json::array({Json{{"type", "taskHighlight"},
                                               {"attrs", {{"taskId", task.id}, {"markId", task.markId}}}}})},
                   {"text", task.text}});
          p.tasks.push_back(std::move(task));
        }
        inline_.push_back(text(" " + words(russian, 6 + rng_.below(6)) + "."));
        content.push_back(Json{{"type", "paragraph"}, {"content", std::move(inline_)}});
      }
      Json list = Json::array();
      for (int i = 0; i < 3; ++i) {
        list.push_back(Json{{"type", "listItem"},
                            {"content", Json::array({Json{{"type", "paragraph"},
                                                          {"content", Json::array({text(words(russian, 4))})}}})}});
      }
      content.push_back(Json{{"type", "bulletList"}, {"content", std::move(list)}});
    }
    p.content = Json{{"type", "doc"}, {"content", std::move(content)}};
    p.createdAt = p.updatedAt = 1700000000000 + n;
    return p;
  }

  store::Folder folder(int n) {
    store::Folder f;
    f.id = "folder-" + std::to_string(n);
    // Unlike a project's name, this one carries no number, so folders can share a name.
    f.name = capitalised(words(n % 5 == 0, 1 + rng_.below(2)));
    return f;
  }

 private:
  static Json text(std::string s) { return Json{{"type", "text"}, {"text", std::move(s)}}; }
  static Json heading(int level, std::string s) {
    return Json{{"type", "heading"}, {"attrs", {{"level", level}}}, {"content", Json::array({text(std::move(s))})}};
  }
  Rng rng_;
};

struct DataSet {
  std::vector<store::Project> projects;
  std::vector<store::Folder> folders;
};

const DataSet& generated() {
  static const DataSet data = [] {
    DataSet d;
    Generator g;
    // Projects come before folders because both use the same generator; swapping the loops would
    // change every record.
    for (int i = 0; i < kProjects; ++i) d.projects.push_back(g.project(i));
    for (int i = 0; i < kFolders; ++i) d.folders.push_back(g.folder(i));
    return d;
  }();
  return data;
}

const DataSet& shared() {
  static const DataSet data = [] {
    auto db = velmora::store::Database::open(velmora::store::databasePath(velmora::bench::sharedDataset()), {});
    // Without the database there is nothing to measure, so a failure ends the whole run rather
    // than one benchmark.
    if (!db.ok()) {
      fprintf(stderr, "search_bench: %s\n", db.message().c_str());
      std::abort();
    }
    auto rows = velmora::store::readStoredRows(*db.value());
    if (!rows.ok()) {
      fprintf(stderr, "search_bench: %s\n", rows.message().c_str());
      std::abort();
    }
    // The rows are moved from here, so they must not be read afterwards.
    velmora::store::LoadedData loaded =
        velmora::store::assembleLoadedData(std::move(rows.value()), [](const std::string&) {});
    return DataSet{std::move(loaded.projects), std::move(loaded.folders)};
  }();
  return data;
}

const DataSet& dataSet(int which) { return which == 0 ? shared() : generated(); }
const char* dataSetName(int which) { return which == 0 ? "shared" : "generated"; }

// Both statics are initialised on the first call, whichever is asked for. A run filtered to the
// generated set therefore still loads the shared database and builds its index too.
const SearchIndex& index(int which) {
  static const SearchIndex sharedIndex = buildSearchIndex(shared().projects, shared().folders);
  static const SearchIndex generatedIndex = buildSearchIndex(generated().projects, generated().folders);
  return which == 0 ? sharedIndex : generatedIndex;
}

// Queries as typed into the palette, one keystroke at a time, plus the harder
// shapes: a subsequence, Cyrillic, a word inside many documents, no match.
const char* const kQueries[] = {
    "p", "pl", "pla", "plan", "planning", "prj", "отчёт", "Встреча и", "the team", "zqxj", "latency budget report"};

// Arguments: the data set (0 shared, 1 generated), the query.
void BM_SearchQuery(benchmark::State& state) {
  const SearchIndex& idx = index(static_cast<int>(state.range(0)));
  const char* query = kQueries[state.range(1)];
  size_t hits = 0;
  for (auto _ : state) {
    auto result = searchIndex(idx, query, velmora::documents::kDefaultSearchLimit, "en");
    // Reset on each pass, so the label shows the hits of one search and not a sum over the
    // iterations.
    hits = 0;
    for (const auto& g : result) hits += g.hits.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(std::string(dataSetName(static_cast<int>(state.range(0)))) + ": " + query + " (" +
                 std::to_string(hits) + " hits shown)");
}
// Two data sets times eleven queries give 22 runs. The range's upper end is inclusive, hence the
// size minus one.
BENCHMARK(BM_SearchQuery)
    ->ArgsProduct({{0, 1}, benchmark::CreateDenseRange(0, std::size(kQueries) - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// The command as the palette calls it: cached index, ranking and the JSON.
void BM_SearchCommand(benchmark::State& state) {
  const DataSet& data = dataSet(static_cast<int>(state.range(0)));
  velmora::core::CommandRegistry registry;
  velmora::documents::registerSearchCommands(
      registry,
      [&] {
        // The last value stays at 1, in contrast to BM_SearchAfterEdit, because these records do
        // not change between calls.
        return velmora::documents::SearchRecords{data.projects, data.folders, 1};
      },
      [] { return std::string("en"); });
  registry.invoke("search", Json{{"query", "warm"}});  // builds the index once
  const Json args{{"query", "plan"}};
  for (auto _ : state) {
    auto result = registry.invoke("search", args);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SearchCommand)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// A search right after an edit: only the edited project is indexed again.
void BM_SearchAfterEdit(benchmark::State& state) {
  const DataSet& data = dataSet(static_cast<int>(state.range(0)));
  // Captured by reference below, so the service sees the raised number the next time it asks for
  // the records.
  uint64_t revision = 1;
  velmora::documents::SearchService service(
      [&] {
        return velmora::documents::SearchRecords{data.projects, data.folders, revision};
      },
      [] { return std::string("en"); });
  service.search("warm");  // every project indexed once
  size_t next = 0;
  for (auto _ : state) {
    // Steps through the projects in order and wraps at the end, so successive edits hit different
    // documents and the time averages over their sizes.
    const std::string& id = data.projects[next++ % data.projects.size()].id;
    ++revision;
    // The change is only announced and the records stay as they are. The loop thus times the
    // announcement, the renewed indexing and the query together.
    service.noteChange(Json{{"contentChanged", Json::array({id})}});
    auto result = service.search("plan");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_SearchAfterEdit)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_BuildSearchIndex(benchmark::State& state) {
  const DataSet& data = dataSet(static_cast<int>(state.range(0)));
  size_t entries = 0;
  for (auto _ : state) {
    // The index is also destroyed within the iteration, so the time includes freeing it. The entry
    // count is copied out because the label is written after the loop.
    SearchIndex built = buildSearchIndex(data.projects, data.folders);
    entries = built.size();
    benchmark::DoNotOptimize(built);
  }
  state.SetLabel(std::string(dataSetName(static_cast<int>(state.range(0)))) + ": " + std::to_string(entries) +
                 " entries");
}
BENCHMARK(BM_BuildSearchIndex)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
