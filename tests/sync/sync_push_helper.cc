// A small app core for the kill test, run as a child process:
//   sync_push_helper fill <dataDir> <url> <key> <email> <password> <count>
//     signs in, waits for the first sync, adds <count> projects, prints
//     "pushing" and lets the scheduled push send them one row per request;
//     prints "done" and the entries left when the outbox is empty.
//   sync_push_helper resume <dataDir> <url> <key>
//     signs in from the saved session, runs one sync, prints "done" and the
//     number of entries left in the outbox.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <thread>

#include "app/core/clock.h"
#include "app/core/event_loop.h"
#include "app/db/data_dir.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/sync_module.h"

using namespace velmora;

namespace {

template <typename Pred>
bool waitFor(core::EventLoop& loop, Pred pred, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (loop.call(pred)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

size_t outboxSize(store::StoreDatabase& db) {
  std::promise<size_t> p;
  db.listOutbox([&](Result<std::vector<store::OutboxEntry>> r) { p.set_value(r.ok() ? r.value().size() : 99999); });
  return p.get_future().get();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const std::string mode = argv[1];
  const std::string dir = argv[2];
  core::SystemClock clock;
  core::EventLoop loop(clock);
  loop.start();
  store::StoreDatabaseOptions options;
  options.path = store::databasePath(dir);
  options.executor = store::loopExecutor(loop);
  store::StoreDatabase db(std::move(options));
  std::unique_ptr<store::ProjectStore> projects;
  std::unique_ptr<sync::SyncModule> module;
  loop.call([&] {
    store::ProjectStoreOptions so;
    so.loop = &loop;
    so.database = &db;
    so.log = [](const std::string&) {};
    projects = std::make_unique<store::ProjectStore>(std::move(so));
    sync::SyncModuleOptions mo;
    mo.loop = &loop;
    mo.database = &db;
    mo.store = projects.get();
    mo.dataDir = dir;
    mo.backend = sync::BackendConfig{argv[3], argv[4]};
    mo.realtime = false;
    mo.log = [](const std::string& line) { std::cerr << line << std::endl; };
    module = std::make_unique<sync::SyncModule>(std::move(mo));
  });
  std::promise<void> hydrated;
  loop.post([&] { projects->hydrate([&](const Status&) { hydrated.set_value(); }); });
  hydrated.get_future().wait();
  auto synced = [&] { return module->status().state().lastSyncedAt.has_value() && !module->engine().inProgress(); };

  if (mode == "fill" && argc == 8) {
    sync::SyncLimits oneRowPerRequest;
    oneRowPerRequest.rowsPerRequest = 1;
    module->engine().runner().setLimits(oneRowPerRequest);
    std::promise<void> signedIn;
    loop.call([&] { module->account().doSignIn(argv[5], argv[6], [&] { signedIn.set_value(); }); });
    signedIn.get_future().wait();
    if (!waitFor(loop, synced, 60)) return 3;
    const int count = std::atoi(argv[7]);
    loop.call([&] {
      for (int i = 0; i < count; ++i) projects->addProject("Project " + std::to_string(i));
    });
    std::cout << "pushing" << std::endl;
    // The scheduled push sends them; the test kills the process meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (outboxSize(db) > 0 && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::cout << "done " << outboxSize(db) << std::endl;
  } else if (mode == "resume") {
    module->start();
    if (!waitFor(loop, synced, 120)) return 3;
    std::cout << "done " << outboxSize(db) << std::endl;
  } else {
    return 2;
  }
  loop.call([&] {
    module->shutdown();
    projects->flushPendingWritesAndWait();
  });
  loop.stop();
  module.reset();
  projects.reset();
  return 0;
}
