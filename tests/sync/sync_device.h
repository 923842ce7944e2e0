// One running app core on its own data directory, as the program wires it:
// the core loop on its thread with a virtual clock that the test moves, the
// store on a real SQLite file, the picture store, and the account and sync
// engine against a backend.
#pragma once

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/core/clock.h"
#include "app/core/event_bus.h"
#include "app/core/event_loop.h"
#include "app/documents/image_storage_sqlite.h"
#include "app/documents/image_store.h"
#include "app/db/data_dir.h"
#include "app/db/rows.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/sync_module.h"
#include "tests/sync/cloud_fixture.h"

namespace velmora::sync::testing {

// Milliseconds since the Unix epoch from the real clock. It only seeds clock_; after that, device
// time moves when waitFor or the test advances it.
inline int64_t wallNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The store, picture store and sync module are built on the loop thread, and most methods here
// reach them through call(). Results that arrive by callback are waited for on the calling thread,
// so none of the waiting methods may run on the loop itself: it would block the thread that has to
// deliver the callback.
class Device {
 public:
  Device(std::string dir, BackendConfig backend, bool realtime = true)
      : dir_(std::move(dir)), clock_(wallNowMs()), loop_(clock_) {
    loop_.start();
    store::StoreDatabaseOptions options;
    options.path = store::databasePath(dir_);
    options.clock = &clock_;
    options.executor = store::loopExecutor(loop_);
    options.warn = [](const std::string&) {};
    db_ = std::make_unique<store::StoreDatabase>(std::move(options));
    // call() returns only when the block has run, so capturing `backend` by reference and moving
    // from it here is sound.
    loop_.call([&] {
      store::ProjectStoreOptions so;
      so.loop = &loop_;
      so.database = db_.get();
      so.log = [](const std::string&) {};
      store_ = std::make_unique<store::ProjectStore>(std::move(so));
      imageStorage_ = std::make_unique<documents::SqliteImageStorage>(*db_);
      images_ = std::make_unique<documents::ImageStore>(*imageStorage_, clock_, [](const std::string&) {});
      SyncModuleOptions mo;
      mo.loop = &loop_;
      mo.database = db_.get();
      mo.store = store_.get();
      mo.dataDir = dir_;
      mo.backend = std::move(backend);
      mo.realtime = realtime;
      mo.log = [this](const std::string& line) {
        std::lock_guard lock(logMu_);
        logs_.push_back(line);
      };
      sync_ = std::make_unique<SyncModule>(std::move(mo));
    });
    // Hydration is posted and waited for on this thread, because the database answers through the
    // loop's executor and the loop must stay free to run that answer. The status is ignored, so a
    // failed hydration also ends the wait. Sync starts only afterwards, when the store has been
    // loaded.
    std::promise<void> hydrated;
    loop_.post([&] { store_->hydrate([&](const Status&) { hydrated.set_value(); }); });
    hydrated.get_future().wait();
    sync_->start();
  }

  ~Device() {
    // Both steps need a running loop, so they come before stop(): sync is shut down first, then
    // the store's held-back writes reach the database.
    loop_.call([&] {
      sync_->shutdown();
      store_->flushPendingWritesAndWait();
    });
    loop_.stop();
    // The order reverses construction, since each object holds pointers or references to earlier
    // ones. Resetting sync_ by hand also matters because its log callback uses logMu_ and logs_,
    // which are declared later and would otherwise be destroyed before it.
    sync_.reset();
    images_.reset();
    imageStorage_.reset();
    store_.reset();
    db_.reset();
  }

  // The plain auto return type drops references, so a caller gets a copy even when `fn` returns a
  // reference into loop-owned state.
  template <typename F>
  auto call(F&& fn) {
    return loop_.call(std::forward<F>(fn));
  }
  // Waits until `pred` (run on the core loop) holds, moving the clock on.
  template <typename Pred>
  bool waitFor(Pred pred, int seconds = 30) {
    // Virtual time moves in steps of 50 ms, which lets timers on that clock, such as the store's
    // debounce, come due.
    return eventually([&] { return loop_.call(pred); }, [&] { clock_.advance(50); }, seconds);
  }

  AccountState account() { return call([&] { return sync_->account().state(); }); }
  SyncState syncState() { return call([&] { return sync_->status().state(); }); }

  // The callback carries no outcome; read account() afterwards to learn whether it worked.
  void signUp(const std::string& email, const std::string& password) {
    std::promise<void> done;
    call([&] { sync_->account().doSignUp(email, password, [&] { done.set_value(); }); });
    done.get_future().wait();
  }
  void signIn(const std::string& email, const std::string& password) {
    std::promise<void> done;
    call([&] { sync_->account().doSignIn(email, password, [&] { done.set_value(); }); });
    done.get_future().wait();
  }
  // Waits for the first full sync after signing in.
  bool waitUntilSynced(int seconds = 60) {
    // Both conditions are read in one loop call. Once lastSyncedAt is set, this holds whenever the
    // engine is idle, so use runSync() to wait for a later run.
    return waitFor([&] { return sync_->status().state().lastSyncedAt.has_value() && !sync_->engine().inProgress(); },
                   seconds);
  }
  // One full run, waited for.
  Status runSync() {
    // call() only starts the run; the status comes through the promise. Unlike waitFor, this does
    // not move the clock.
    std::promise<Status> done;
    call([&] { sync_->engine().runSync([&](const Status& s) { done.set_value(s); }); });
    return done.get_future().get();
  }
  Status pushNow() {
    std::promise<Status> done;
    call([&] { sync_->engine().pushNow([&](const Status& s) { done.set_value(s); }); });
    return done.get_future().get();
  }
  // The engine's pull alone, on this (test) thread.
  Result<bool> pull() {
    // The user id is read on the loop first and is empty when nobody is signed in.
    RunContext ctx{account().userId.value_or(""), [] { return true; }};
    return sync_->engine().runner().pull(ctx);
  }
  // Writes what the store holds back; the debounce runs on the virtual clock.
  void flush() {
    std::promise<void> done;
    call([&] { store_->flushPendingWrites([&](const Status&) { done.set_value(); }); });
    done.get_future().wait();
  }

  std::optional<store::OutboxEntry> outboxEntry(const std::string& table, const std::string& id) {
    std::promise<Result<std::optional<store::OutboxEntry>>> p;
    db_->getOutboxEntry(table, id, [&](Result<std::optional<store::OutboxEntry>> r) { p.set_value(std::move(r)); });
    auto r = p.get_future().get();
    // A failed read looks the same as a missing entry.
    return r.ok() ? r.value() : std::nullopt;
  }
  size_t outboxSize() {
    std::promise<size_t> p;
    // 9999 stands for a failed read, so an error cannot pass for an empty outbox.
    db_->listOutbox([&](Result<std::vector<store::OutboxEntry>> r) { p.set_value(r.ok() ? r.value().size() : 9999); });
    return p.get_future().get();
  }
  std::optional<Json> storedRow(store::Table table, const std::string& key) {
    std::promise<std::optional<Json>> p;
    // The query captures table and key by value, while the result handler may use references
    // because this method waits for it.
    db_->run<std::optional<Json>>([=](store::Database& db) { return store::getRow(db, table, key); },
                                  [&](Result<std::optional<Json>> r) { p.set_value(r.ok() ? r.value() : std::nullopt); });
    return p.get_future().get();
  }

  store::ProjectStore& store() { return *store_; }
  store::StoreDatabase& database() { return *db_; }
  documents::ImageStore& images() { return *images_; }
  SyncModule& sync() { return *sync_; }
  core::VirtualClock& clock() { return clock_; }
  const std::string& dir() const { return dir_; }
  std::vector<std::string> logs() {
    std::lock_guard lock(logMu_);
    return logs_;
  }

 private:
  std::string dir_;
  // Must stay declared before loop_, which takes a reference to it during construction.
  core::VirtualClock clock_;
  core::EventLoop loop_;
  std::unique_ptr<store::StoreDatabase> db_;
  std::unique_ptr<store::ProjectStore> store_;
  std::unique_ptr<documents::SqliteImageStorage> imageStorage_;
  std::unique_ptr<documents::ImageStore> images_;
  std::unique_ptr<SyncModule> sync_;
  std::mutex logMu_;
  std::vector<std::string> logs_;
};

}  // namespace velmora::sync::testing
