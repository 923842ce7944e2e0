// Sync against a real velmora-cloud on a fresh PostgreSQL database
// (VELMORA_TEST_DATABASE_URL, as scripts/with-postgres sets it; velmora-cloud
// from the build directory or $VELMORA_CLOUD_BIN):
//   BM_BootstrapDataset  the 10,000-project dataset (100,000 tasks, 500
//                        folders) bootstrapped into an empty account
//   BM_PullIntoEmptyDevice  100,000 task rows pulled into an empty device
//   BM_PushChanges       50,000 changed tasks pushed by a signed-in device
// Counters: rows_per_s, and longest_loop_block_ms: the longest a probe posted
// to the core loop every 2 ms waited while the sync ran (what a click would
// have waited).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "app/core/clock.h"
#include "app/core/event_loop.h"
#include "app/db/data_dir.h"
#include "app/db/outbox.h"
#include "app/db/rows.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/sync_module.h"
#include "bench/dataset.h"

namespace velmora::sync {
namespace {

// The same key goes to the server's command line and into the client's BackendConfig, so the two
// sides agree without further setup.
constexpr const char* kKey = "vlm_publishable_bench_key_0123456789abcdefghi";

// Runs a program found through PATH and waits for it. True means that it exited by itself with
// code 0; a failed exec ends the child with 127, and a child killed by a signal also counts as
// failure.
bool run(const std::vector<std::string>& argv) {
  pid_t pid = ::fork();
  if (pid == 0) {
    // execvp wants a null-terminated array of mutable pointers. They point into the strings of
    // argv, which stay alive in the child's copy of memory until the exec replaces it.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Only stdout is silenced, so error messages that the command writes to stderr still reach the
    // terminal.
    std::freopen("/dev/null", "w", stdout);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Without the environment variable, the path is taken from the running executable: a benchmark at
// build/bench/sync_bench gives build/velmora-cloud.
std::string cloudBinary() {
  if (const char* bin = std::getenv("VELMORA_CLOUD_BIN")) return bin;
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "velmora-cloud").string();
}

// A fresh database and a velmora-cloud process on it.
class Cloud {
 public:
  // Creates the database, starts the server on it and reads the server's first output line to
  // learn the port. config() is of use only after this returned true; on false the caller has to
  // leave the benchmark.
  bool start(benchmark::State& state) {
    const char* cluster = std::getenv("VELMORA_TEST_DATABASE_URL");
    if (!cluster || !*cluster) {
      state.SkipWithError("VELMORA_TEST_DATABASE_URL is not set (run under scripts/with-postgres)");
      return false;
    }
    static std::atomic<int> counter{0};
    cluster_ = cluster;
    // The process id keeps parallel runs on one cluster apart, and the counter does so for several
    // Clouds in one process: process 4242 makes velmora_bench_4242_0, then velmora_bench_4242_1.
    // The name is set before the database exists, so the destructor also tries the drop after a
    // failed CREATE; IF EXISTS lets that pass.
    name_ = "velmora_bench_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    if (!run({"psql", cluster_, "-q", "-c", "CREATE DATABASE " + name_})) {
      state.SkipWithError("cannot create a database");
      return false;
    }
    // Swaps the last path segment of the cluster URL for the new name: one ending in /postgres
    // then ends in /velmora_bench_4242_0.
    const std::string url = cluster_.substr(0, cluster_.rfind('/') + 1) + name_;
    int out[2];
    if (::pipe(out) != 0) return false;
    const std::string binary = cloudBinary();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::close(out[0]);
      ::execl(binary.c_str(), binary.c_str(), "--database-url", url.c_str(), "--listen", "127.0.0.1:0",
              "--publishable-key", kKey, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has just closed its copy of the write end. If it stayed open, a server that exits
    // before printing a line would leave the read below blocked instead of ending it with end of
    // file.
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    // rfind with position 0 is a prefix test. A failed exec leaves the line empty and also ends up
    // here.
    if (line.rfind("listening on", 0) != 0) {
      state.SkipWithError(("velmora-cloud did not start: " + binary).c_str());
      return false;
    }
    // The server was asked for port 0, so the system picks a free one, and the text after the last
    // colon is the real port: a line ending in :40123 gives 40123.
    config_ = BackendConfig{"http://127.0.0.1:" + line.substr(line.rfind(':') + 1), kKey};
    return true;
  }
  // The server is killed and reaped before the drop, and FORCE disconnects sessions that the
  // database may still hold, which would otherwise make the drop fail.
  ~Cloud() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (!name_.empty()) run({"psql", cluster_, "-q", "-c", "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"});
  }
  const BackendConfig& config() const { return config_; }

 private:
  std::string cluster_, name_;
  // Stays -1 until the fork. The destructor's test for a positive value matters, since kill with
  // -1 would signal every process this user may signal.
  pid_t pid_ = -1;
  BackendConfig config_;
};

// A running core on a data directory with the account and sync engine.
struct Core {
  // The loop is built from the clock, so the clock has to be declared first.
  core::SystemClock clock;
  core::EventLoop loop{clock};
  std::unique_ptr<store::StoreDatabase> db;
  std::unique_ptr<store::ProjectStore> store;
  std::unique_ptr<SyncModule> sync;

  // Starts the loop before anything is handed to it, then builds store and sync on the loop with
  // call(), which returns once the lambda has run. The order follows the pointers: the store takes
  // the database, and the sync module takes both.
  Core(const std::string& dir, const BackendConfig& config) {
    loop.start();
    store::StoreDatabaseOptions options;
    options.path = store::databasePath(dir);
    options.executor = store::loopExecutor(loop);
    db = std::make_unique<store::StoreDatabase>(std::move(options));
    loop.call([&] {
      store::ProjectStoreOptions so;
      so.loop = &loop;
      so.database = db.get();
      so.log = [](const std::string&) {};
      store = std::make_unique<store::ProjectStore>(std::move(so));
      SyncModuleOptions mo;
      mo.loop = &loop;
      mo.database = db.get();
      mo.store = store.get();
      mo.dataDir = dir;
      mo.backend = config;
      mo.realtime = false;
      mo.log = [](const std::string& line) { std::cerr << line << std::endl; };
      sync = std::make_unique<SyncModule>(std::move(mo));
    });
    // The wait happens on the constructing thread, which leaves the loop free to finish the
    // hydration. It also keeps the promise alive for the callbacks that hold it by reference. The
    // status is dropped, so a failed hydration ends the wait too.
    std::promise<void> hydrated;
    loop.post([&] { store->hydrate([&](const Status&) { hydrated.set_value(); }); });
    hydrated.get_future().wait();
  }
  // Sync shuts down first, so that the store's flush comes after its last work. The loop is
  // stopped before the objects are released, and they go in reverse order of construction because
  // the later ones hold raw pointers to the earlier ones.
  ~Core() {
    loop.call([&] {
      sync->shutdown();
      store->flushPendingWritesAndWait();
    });
    loop.stop();
    sync.reset();
    store.reset();
    db.reset();
  }
  // Signs in (or up) and waits for the first full sync.
  bool signInAndSync(bool signUp) {
    std::promise<void> done;
    loop.call([&] {
      // The callback carries no result, it only says that the attempt is over. Success or failure
      // is read from the sync status below.
      auto cb = [&] { done.set_value(); };
      signUp ? sync->account().doSignUp("bench@example.com", "bench password", cb)
             : sync->account().doSignIn("bench@example.com", "bench password", cb);
    });
    done.get_future().wait();
    // Polls every 20 ms, so a measured time can include about that much extra. Both values are
    // read in one lambda on the loop and so belong to the same moment. A sync time alone is not
    // enough: the engine must also be idle. Statuses other than kError keep the polling going.
    for (;;) {
      auto [synced, status] = loop.call([&] {
        return std::make_pair(sync->status().state().lastSyncedAt.has_value() && !sync->engine().inProgress(),
                              sync->status().state().status);
      });
      if (synced) return true;
      if (status == SyncStatus::kError) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
};

// Posts a no-op to the core loop every 2 ms and keeps the longest time one
// waited to run.
class LoopProbe {
 public:
  explicit LoopProbe(core::EventLoop& loop) : loop_(loop), thread_([this] { run(); }) {}
  ~LoopProbe() { stop(); }
  // Joins the thread before reading, so the last round is included. The joinable test lets the
  // destructor call it again after an explicit stop. It must be called while the loop still runs,
  // because run() waits for each posted no-op.
  double stop() {
    if (thread_.joinable()) {
      stopping_ = true;
      thread_.join();
    }
    return longestMs_.load();
  }

 private:
  void run() {
    while (!stopping_) {
      // The posted lambda shares ownership of the promise, so the promise lives until both sides
      // are done with it. One probe is under way at a time: if the loop is busy for 35 ms just
      // after the post, that round records about 35 ms, and the next post follows 2 ms later.
      auto done = std::make_shared<std::promise<void>>();
      const auto posted = std::chrono::steady_clock::now();
      loop_.post([done] { done->set_value(); });
      done->get_future().wait();
      const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - posted).count();
      double longest = longestMs_.load();
      // Raises the maximum. A failed exchange reloads longest, and the comparison then decides
      // again; the weak form may fail without a reason, hence the loop.
      while (waited > longest && !longestMs_.compare_exchange_weak(longest, waited)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  core::EventLoop& loop_;
  std::atomic<bool> stopping_{false};
  std::atomic<double> longestMs_{0};
  // Has to stay the last member: the thread starts run() during construction, and run() reads the
  // members above, which must be initialised by then.
  std::thread thread_;
};

// mkdtemp creates the directory and replaces the six X characters in place, so it needs a writable
// buffer.
std::string tempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "velmora-sync-bench-XXXXXX").string();
  return ::mkdtemp(tmpl.data());
}

double msSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Server start, file copy and hydration are untimed; the clock covers sign-up and the first full
// sync.
void BM_BootstrapDataset(benchmark::State& state) {
  const std::string& dataset = bench::sharedDataset();
  for (auto _ : state) {
    state.PauseTiming();
    Cloud cloud;
    if (!cloud.start(state)) return;
    const std::string dir = tempDir();
    // The sync writes to a copy, which leaves the shared dataset unchanged for later use.
    std::filesystem::copy_file(store::databasePath(dataset), store::databasePath(dir));
    {
      // The inner scope closes the device, and with it the database file, before the directory is
      // removed. The probe is declared after the device and so ends before the loop it posts to.
      Core device(dir, cloud.config());
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      LoopProbe probe(device.loop);
      if (!device.signInAndSync(true)) state.SkipWithError("bootstrap failed");
      const double ms = msSince(start);
      const double longest = probe.stop();
      state.PauseTiming();
      state.counters["seconds"] = ms / 1000.0;
      // Projects, tasks and folders add up to 110,500 rows; a run of 50 s would give 2,210 rows
      // per second.
      state.counters["rows_per_s"] = (10'000 + 100'000 + 500) / (ms / 1000.0);
      state.counters["longest_loop_block_ms"] = longest;
    }
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
}
// Wall time is what counts, since the work runs on other threads and in the server process while
// this thread mostly waits. The single iteration keeps the costly setup from being repeated.
BENCHMARK(BM_BootstrapDataset)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One device signs up and fills the account, then a second one with an empty directory signs in to
// it. Only the second one's sign-in and sync are timed.
void BM_PullIntoEmptyDevice(benchmark::State& state) {
  constexpr int kRows = 100'000;
  for (auto _ : state) {
    state.PauseTiming();
    Cloud cloud;
    if (!cloud.start(state)) return;
    // The account's rows, uploaded as another device would.
    const std::string seedDir = tempDir();
    {
      Core seed(seedDir, cloud.config());
      seed.signInAndSync(true);
      // The rows go straight to the server under the seed device's session, without passing
      // through its local database.
      BackendHttp http(cloud.config());
      HttpBackendApi api(http, seed.sync->session());
      const std::string user = seed.sync->session().user()->id;
      // The project goes up first because every task below names it as its project_id.
      Json project = Json::array({{{"id", "p"}, {"user_id", user}, {"name", "Bench"}, {"content", nullptr},
                                   {"canvas", nullptr}, {"kind", nullptr}, {"folder_id", nullptr},
                                   {"text_color", nullptr}, {"fill_color", nullptr}, {"status_colors", nullptr},
                                   {"date_key", nullptr}, {"created_at", 1}, {"updated_at", 1},
                                   {"deleted_at", nullptr}}});
      if (Status s = api.upsertRows("projects", project).status(); !s.ok()) {
        state.SkipWithError(s.message().c_str());
        return;
      }
      // Sends 50 requests of 2,000 tasks, the last one starting at 98,000. kRows has to stay a
      // multiple of 2,000, or the last batch would go past it and the rate would be wrong.
      for (int base = 0; base < kRows; base += 2000) {
        Json rows = Json::array();
        for (int i = base; i < base + 2000; ++i) {
          rows.push_back({{"id", "task-" + std::to_string(i)}, {"user_id", user}, {"project_id", "p"},
                          {"text", "Task number " + std::to_string(i)}, {"mark_id", "m" + std::to_string(i)},
                          {"status", "not_started"}, {"priority", "medium"}, {"due_date", nullptr},
                          {"due_has_time", nullptr}, {"created_at", 1000 + i}, {"completed_at", nullptr},
                          {"updated_at", 1000 + i}, {"deleted_at", nullptr}});
        }
        Status s = api.upsertRows("tasks", rows).status();
        if (!s.ok()) {
          state.SkipWithError(s.message().c_str());
          return;
        }
      }
    }
    const std::string dir = tempDir();
    {
      Core device(dir, cloud.config());
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      LoopProbe probe(device.loop);
      // False signs in to the account made above instead of creating one. The seed device is
      // already closed and adds no load.
      if (!device.signInAndSync(false)) state.SkipWithError("pull failed");
      const double ms = msSince(start);
      const double longest = probe.stop();
      state.PauseTiming();
      state.counters["seconds"] = ms / 1000.0;
      state.counters["rows_per_s"] = kRows / (ms / 1000.0);
      state.counters["longest_loop_block_ms"] = longest;
    }
    std::filesystem::remove_all(dir);
    std::filesystem::remove_all(seedDir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PullIntoEmptyDevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PushChanges(benchmark::State& state) {
  constexpr int kTasks = 50'000;
  for (auto _ : state) {
    state.PauseTiming();
    Cloud cloud;
    if (!cloud.start(state)) return;
    const std::string dir = tempDir();
    {
      Core device(dir, cloud.config());
      // Signing up and syncing while the device is empty gets the session and first sync out of
      // the way, so the timed part is the push of the changes.
      if (!device.signInAndSync(true)) {
        state.SkipWithError("sign-up failed");
        return;
      }
      // Changed rows with their outbox entries, as a burst of edits leaves them.
      std::promise<Status> written;
      device.db->run(
          [](store::Database& db) {
            // All rows and their outbox entries are written in one transaction, and the loop stops
            // at the first failed write.
            return store::inTransaction(db, [&]() -> Status {
              // The project gets no outbox entry, so the changes queued here are the 50,000 tasks
              // that the rate below counts.
              Status s = store::putRow(db, store::Table::kProjects,
                                       Json{{"id", "p"}, {"name", "Bench"}, {"createdAt", 1}, {"updatedAt", 1}});
              for (int i = 0; s.ok() && i < kTasks; ++i) {
                const std::string id = "task-" + std::to_string(i);
                s = store::putRow(db, store::Table::kTasks,
                                  Json{{"id", id}, {"projectId", "p"}, {"text", "Task number " + std::to_string(i)},
                                       {"markId", "m" + std::to_string(i)}, {"status", "not_started"},
                                       {"priority", "medium"}, {"dueDate", nullptr}, {"createdAt", 1000 + i},
                                       {"completedAt", nullptr}, {"updatedAt", 1000 + i}});
                // These rows bypass the ProjectStore, so the entry that queues each one is written
                // by hand. It carries the same time as the row's updatedAt: 1007 for task 7.
                if (s.ok()) s = store::putOutboxEntry(db, {"tasks", id, store::OutboxOp::kUpsert, 1000 + i});
              }
              return s;
            });
          },
          [&](const Status& s) { written.set_value(s); });
      if (Status s = written.get_future().get(); !s.ok()) {
        state.SkipWithError(s.message().c_str());
        return;
      }
      state.ResumeTiming();
      const auto start = std::chrono::steady_clock::now();
      LoopProbe probe(device.loop);
      std::promise<Status> pushed;
      // call() returns once the push has been started; its result arrives through the promise. The
      // wait is on this thread, so the loop stays free for the push and for the probe.
      device.loop.call([&] { device.sync->engine().pushNow([&](const Status& s) { pushed.set_value(s); }); });
      Status s = pushed.get_future().get();
      const double ms = msSince(start);
      const double longest = probe.stop();
      state.PauseTiming();
      if (!s.ok()) state.SkipWithError(s.message().c_str());
      state.counters["seconds"] = ms / 1000.0;
      state.counters["rows_per_s"] = kTasks / (ms / 1000.0);
      state.counters["longest_loop_block_ms"] = longest;
    }
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PushChanges)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace velmora::sync

BENCHMARK_MAIN();
