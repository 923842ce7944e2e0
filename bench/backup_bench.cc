// Backup export and import on the 10,000-project dataset (bench/dataset.h).
//
// BM_ExportBackup: exportJSON of the whole database. BM_ImportBackup: the
// store's import path without the state swap — read and convert the file,
// replace the five tables in one transaction, load everything back.
// BM_ExportBackupFile and BM_ImportBackupFile: the same through a file on
// disk (exportBackupFile, importBackupFile), the text never held whole.
//
// Counters: file_mb (size of the backup text), values (JSON values in it,
// against the reader's limit), peak_mb (peak resident memory above the
// resident size before the run, the text itself excluded for the import);
// for the file import, read_ms (reading and converting, off the core loop)
// and store_ms (the write and the reload, which block it).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "app/backup/backup_repository.h"
#include "app/db/data_dir.h"
#include "app/db/store_database.h"
#include "bench/dataset.h"

namespace velmora::store {
namespace {

// A field of /proc/self/status in kB (VmRSS, VmHWM).
long statusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// Resets the peak to the current size and returns that size. Freed memory
// is handed back first, or a run would reuse the previous run's pages and
// show no growth.
long resetPeakKb() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return statusKb("VmRSS");
}

// A private copy of the dataset's database.
struct Copy {
  std::string dir;
  explicit Copy(bool withData) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-backup-run-XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    if (withData) std::filesystem::copy_file(databasePath(bench::sharedDataset()), databasePath(dir));
  }
  ~Copy() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::unique_ptr<StoreDatabase> open() const {
    StoreDatabaseOptions options;
    options.path = databasePath(dir);
    options.warn = [](const std::string&) {};
    return std::make_unique<StoreDatabase>(std::move(options));
  }
};

std::string exportOnce(StoreDatabase& db) {
  std::promise<Result<std::string>> promise;
  exportJSON(db, [&](Result<std::string> r) { promise.set_value(std::move(r)); });
  auto text = promise.get_future().get();
  if (!text.ok()) {
    std::fprintf(stderr, "export failed: %s\n", text.message().c_str());
    std::abort();
  }
  return std::move(text.value());
}

// The number of JSON values in `text`.
size_t countValues(const std::string& text) {
  struct Counter : nlohmann::json_sax<Json> {
    size_t n = 0;
    bool null() override { return ++n; }
    bool boolean(bool) override { return ++n; }
    bool number_integer(number_integer_t) override { return ++n; }
    bool number_unsigned(number_unsigned_t) override { return ++n; }
    bool number_float(number_float_t, const string_t&) override { return ++n; }
    bool string(string_t&) override { return ++n; }
    bool binary(binary_t&) override { return ++n; }
    bool start_object(std::size_t) override { return ++n; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return ++n; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }
  } counter;
  Json::sax_parse(text, &counter);
  return counter.n;
}

void BM_ExportBackup(benchmark::State& state) {
  bench::sharedDataset();
  for (auto _ : state) {
    state.PauseTiming();
    Copy copy(true);
    auto db = copy.open();
    db->run([](Database&) { return Status::Ok(); });  // opens the file outside the timing
    db->drain();
    const long before = resetPeakKb();
    state.ResumeTiming();
    std::string text = exportOnce(*db);
    state.PauseTiming();
    state.counters["peak_mb"] = double(statusKb("VmHWM") - before) / 1024.0;
    state.counters["file_mb"] = double(text.size()) / (1 << 20);
    state.counters["values"] = double(countValues(text));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExportBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportBackup(benchmark::State& state) {
  std::string text;
  {
    Copy source(true);
    text = exportOnce(*source.open());
  }
  for (auto _ : state) {
    state.PauseTiming();
    Copy target(false);
    auto db = target.open();
    db->run([](Database&) { return Status::Ok(); });
    db->drain();
    const long before = resetPeakKb();
    state.ResumeTiming();
    ImportOutcome outcome = importJSONAndLoad(*db, text);
    state.PauseTiming();
    if (!outcome.imported.ok() || !outcome.loaded || !outcome.loaded->ok()) {
      std::fprintf(stderr, "import failed: %s\n", outcome.imported.ok() ? "load" : outcome.imported.message().c_str());
      std::abort();
    }
    state.counters["peak_mb"] = double(statusKb("VmHWM") - before) / 1024.0;
    state.counters["file_mb"] = double(text.size()) / (1 << 20);
    state.counters["projects"] = double(outcome.loaded->value().projects.size());
    outcome = {};
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportBackup)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ExportBackupFile(benchmark::State& state) {
  bench::sharedDataset();
  for (auto _ : state) {
    state.PauseTiming();
    Copy copy(true);
    auto db = copy.open();
    db->run([](Database&) { return Status::Ok(); });
    db->drain();
    const std::string path = copy.dir + "/backup.json";
    const long before = resetPeakKb();
    state.ResumeTiming();
    std::promise<Status> written;
    exportJSONFile(*db, path, [&](const Status& s) { written.set_value(s); });
    const Status s = written.get_future().get();
    state.PauseTiming();
    if (!s.ok()) {
      std::fprintf(stderr, "export failed: %s\n", s.message().c_str());
      std::abort();
    }
    state.counters["peak_mb"] = double(statusKb("VmHWM") - before) / 1024.0;
    state.counters["file_mb"] = double(std::filesystem::file_size(path)) / (1 << 20);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ExportBackupFile)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportBackupFile(benchmark::State& state) {
  Copy files(false);
  const std::string path = files.dir + "/backup.json";
  {
    Copy source(true);
    std::ofstream(path, std::ios::binary) << exportOnce(*source.open());
  }
  for (auto _ : state) {
    state.PauseTiming();
    Copy target(false);
    auto db = target.open();
    db->run([](Database&) { return Status::Ok(); });
    db->drain();
    const long before = resetPeakKb();
    state.ResumeTiming();
    // As importBackupFile runs it: read on the writer, then write and reload.
    const auto start = std::chrono::steady_clock::now();
    std::promise<Result<DatabaseRows>> read;
    readBackupFile(*db, path, [&](Result<DatabaseRows> rows) { read.set_value(std::move(rows)); });
    Result<DatabaseRows> rows = read.get_future().get();
    const auto readEnd = std::chrono::steady_clock::now();
    ImportOutcome outcome;
    if (rows.ok()) outcome = importRowsAndLoad(*db, std::move(rows.value()));
    state.PauseTiming();
    state.counters["read_ms"] = std::chrono::duration<double, std::milli>(readEnd - start).count();
    state.counters["store_ms"] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - readEnd).count();
    if (!rows.ok() || !outcome.imported.ok() || !outcome.loaded || !outcome.loaded->ok()) {
      std::fprintf(
          stderr, "import failed: %s\n",
          !rows.ok() ? rows.message().c_str() : (outcome.imported.ok() ? "load" : outcome.imported.message().c_str()));
      std::abort();
    }
    state.counters["peak_mb"] = double(statusKb("VmHWM") - before) / 1024.0;
    state.counters["file_mb"] = double(std::filesystem::file_size(path)) / (1 << 20);
    state.counters["projects"] = double(outcome.loaded->value().projects.size());
    outcome = {};
    db.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportBackupFile)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace velmora::store

BENCHMARK_MAIN();
