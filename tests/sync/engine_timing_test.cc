// The sync engine's timing on the virtual clock: the push debounce, the
// realtime coalescing, the periodic run while the page is visible, triggers
// during a run, signing out and signing in again. The store and its SQLite
// file are real; the backend is an in-process one, since only the moments of
// its calls are under test here.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <mutex>

#include "app/core/clock.h"
#include "app/core/event_loop.h"
#include "app/db/rows.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/local_sync_rows.h"
#include "app/sync/sync_module.h"
#include "tests/db/database_test_support.h"

namespace velmora::sync {
namespace {

using store::testing::TempDir;

// Answers at once and writes down what it was asked: "run" for the first
// select of a run (projects), "push <table>" for an upsert, "mark <table>".
class FakeBackend final : public BackendApi {
 public:
  Result<SessionTokens> signIn(const std::string& email, const std::string&) const override {
    return SessionTokens{"access-" + email, "refresh-" + email, kFarFuture, AuthUser{"user-" + email, email}};
  }
  Result<SignUpOutcome> signUp(const std::string& email, const std::string& password) const override {
    return SignUpOutcome{AuthUser{"user-" + email, email}, signIn(email, password).value()};
  }
  Status signOut(const std::string&) const override { return Status::Ok(); }
  Result<std::vector<Json>> selectPage(const std::string& table, const PageStart& start, size_t) const override {
    std::lock_guard lock(mu_);
    if (table == "projects") calls_.push_back("run");
    firstStart_.emplace(table, start.updatedAt);
    std::vector<Json> rows;
    if (table == "kv_settings" && start.updatedAt < 5) {
      rows.push_back(
          {{"key", "canvasSnap"}, {"value", true}, {"created_at", 0}, {"updated_at", 5}, {"deleted_at", nullptr}});
    }
    return rows;
  }
  WriteOutcome upsertRows(const std::string& table, const Json&) const override {
    record("push " + table);
    return WriteOutcome::Ok();
  }
  Status markDeleted(const std::string& table, const std::vector<std::string>&, int64_t) const override {
    record("mark " + table);
    return Status::Ok();
  }
  WriteOutcome uploadObject(const std::string&, const std::string&, const std::string&) const override {
    return WriteOutcome::Ok();
  }
  Result<std::optional<DownloadedObject>> downloadObject(const std::string&) const override {
    return std::optional<DownloadedObject>();
  }
  Status removeObject(const std::string&) const override { return Status::Ok(); }

  // The calls since the last take.
  std::vector<std::string> take() {
    std::lock_guard lock(mu_);
    return std::exchange(calls_, {});
  }
  // The cursor each table's pull started from, since the last take.
  std::map<std::string, int64_t> takeStarts() {
    std::lock_guard lock(mu_);
    return std::exchange(firstStart_, {});
  }

 private:
  static constexpr int64_t kFarFuture = 4'000'000'000;  // Unix seconds
  void record(std::string call) const {
    std::lock_guard lock(mu_);
    calls_.push_back(std::move(call));
  }
  mutable std::mutex mu_;
  mutable std::vector<std::string> calls_;
  mutable std::map<std::string, int64_t> firstStart_;
};

// One core as the program wires it, with the fake backend.
class Rig {
 public:
  Rig() : loop_(clock_) {
    loop_.start();
    store::StoreDatabaseOptions options;
    options.path = dir_.db();
    options.clock = &clock_;
    options.executor = store::loopExecutor(loop_);
    options.warn = [](const std::string&) {};
    db_ = std::make_unique<store::StoreDatabase>(std::move(options));
    loop_.call([&] {
      store::ProjectStoreOptions so;
      so.loop = &loop_;
      so.database = db_.get();
      so.log = [](const std::string&) {};
      store_ = std::make_unique<store::ProjectStore>(std::move(so));
      SyncModuleOptions mo;
      mo.loop = &loop_;
      mo.database = db_.get();
      mo.store = store_.get();
      mo.dataDir = dir_.path();
      mo.backend = BackendConfig{"http://127.0.0.1:9", "timing-test-key"};
      mo.realtime = false;
      mo.api = &backend_;
      mo.log = [](const std::string&) {};
      sync_ = std::make_unique<SyncModule>(std::move(mo));
    });
    std::promise<void> hydrated;
    loop_.post([&] { store_->hydrate([&](const Status&) { hydrated.set_value(); }); });
    hydrated.get_future().wait();
    sync_->start();
    settle();
  }
  ~Rig() {
    loop_.call([&] {
      sync_->shutdown();
      store_->flushPendingWritesAndWait();
    });
    loop_.stop();
    sync_.reset();
    store_.reset();
    db_.reset();
  }

  // Runs until nothing is left in flight: posted tasks, the engine's worker
  // and the database writer. Time does not move.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      loop_.call([] {});
      sync_->engine().waitForWorker();
      std::promise<void> written;
      db_->run([](store::Database&) { return Status::Ok(); }, [&](const Status&) { written.set_value(); });
      written.get_future().wait();
    }
  }
  void advance(int64_t ms) {
    // In steps, so that each timer runs (and re-arms) near its own moment.
    const int64_t stride = ms > 5000 ? 1000 : 50;
    for (int64_t done = 0; done < ms;) {
      const int64_t step = std::min<int64_t>(stride, ms - done);
      clock_.advance(step);
      done += step;
      settle();
    }
    settle();
  }
  void signIn(const std::string& email) {
    std::promise<void> done;
    loop_.call([&] { sync_->account().doSignIn(email, "password", [&] { done.set_value(); }); });
    done.get_future().wait();
    settle();
  }
  template <typename F>
  auto call(F&& fn) {
    return loop_.call(std::forward<F>(fn));
  }
  std::optional<Json> meta(const std::string& key) {
    std::promise<std::optional<Json>> p;
    db_->run<std::optional<Json>>(
        [=](store::Database& db) { return store::getMetaValue(db, key); },
        [&](Result<std::optional<Json>> r) { p.set_value(r.ok() ? r.value() : std::nullopt); });
    return p.get_future().get();
  }
  size_t outboxSize() {
    std::promise<size_t> p;
    db_->listOutbox([&](Result<std::vector<store::OutboxEntry>> r) { p.set_value(r.ok() ? r.value().size() : 999); });
    return p.get_future().get();
  }

  FakeBackend& backend() { return backend_; }
  SyncEngine& engine() { return sync_->engine(); }
  AccountStore& account() { return sync_->account(); }
  store::ProjectStore& store() { return *store_; }
  SyncModule& sync() { return *sync_; }

 private:
  TempDir dir_;
  core::VirtualClock clock_;
  core::EventLoop loop_;
  FakeBackend backend_;
  std::unique_ptr<store::StoreDatabase> db_;
  std::unique_ptr<store::ProjectStore> store_;
  std::unique_ptr<SyncModule> sync_;
};

using Act = std::function<void(Rig&)>;

// What the test does, then how far the clock moves, then which backend
// calls that made (in order).
struct Step {
  Act act;
  int64_t advanceMs;
  std::vector<std::string> calls;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  Act check;  // after the last step; may be empty
};

Act onLoop(std::function<void(Rig&)> fn) {
  return [fn](Rig& r) { r.call([&] { fn(r); }); };
}
Act changeTheme(store::Theme theme) {
  return onLoop([theme](Rig& r) { r.store().setTheme(theme); });
}
const Act kNothing = [](Rig&) {};

TEST(SyncEngineTiming, TriggersOnTheVirtualClock) {
  using store::Theme;
  const std::vector<std::string> none;
  const std::vector<std::string> run = {"run"};
  const std::vector<std::string> push = {"push kv_settings"};
  const Case cases[] = {
      {"a change is pushed 1.5 s after it was recorded, once for a burst",
       {{changeTheme(Theme::kDark), 1000, none},
        {changeTheme(Theme::kLight), 499, none},
        {kNothing, 1, push},
        {kNothing, 5000, none},
        {changeTheme(Theme::kDark), 1500, push}},
       {}},
      {"realtime changes within 400 ms make one run",
       {{onLoop([](Rig& r) { r.engine().realtimeChanged(); }), 100, none},
        {onLoop([](Rig& r) { r.engine().realtimeChanged(); }), 299, none},
        {kNothing, 1, run},
        {onLoop([](Rig& r) { r.engine().realtimeChanged(); }), 400, run},
        {onLoop([](Rig& r) { r.engine().realtimeSubscribed(); }), 0, run}},
       {}},
      {"the 90 s timer runs only while the page is visible",
       {{kNothing, 89'950, none},
        {kNothing, 50, run},
        {onLoop([](Rig& r) { r.engine().setPageVisible(false); }), 90'000, none},
        {kNothing, 90'000, none},
        {onLoop([](Rig& r) { r.engine().setPageVisible(true); }), 90'000, run}},
       {}},
      {"a trigger that arrives during a run is dropped, not queued",
       {{onLoop([](Rig& r) {
           r.engine().runSync();
           EXPECT_TRUE(r.engine().inProgress());
           r.engine().windowFocused();
           r.engine().realtimeSubscribed();
           r.engine().setOnline(true);
           r.engine().runSync();
         }),
         0, run},
        {kNothing, 1000, none}},
       {}},
      {"signing out clears the outbox, the cursor and the bootstrap flag, and stops the triggers",
       {{changeTheme(Theme::kDark), 0, none},
        {[](Rig& r) {
           EXPECT_EQ(r.outboxSize(), 1u);
           EXPECT_TRUE(r.meta(std::string(kCursorKey)));
           std::promise<void> out;
           r.call([&] { r.account().doSignOut([&] { out.set_value(); }); });
           out.get_future().wait();
         },
         0, none},
        {kNothing, 1500, none},
        {onLoop([](Rig& r) { r.engine().realtimeChanged(); }), 90'000, none}},
       [](Rig& r) {
         EXPECT_EQ(r.outboxSize(), 0u);
         EXPECT_FALSE(r.meta(std::string(kCursorKey)));
         EXPECT_FALSE(r.meta(std::string(kBootstrappedKey)));
         EXPECT_EQ(r.call([&] { return r.sync().status().state().status; }), SyncStatus::kIdle);
         EXPECT_EQ(r.call([&] { return r.account().state().status; }), AccountStatus::kSignedOut);
         // Local data stays, and new changes record nothing while signed out.
         EXPECT_EQ(r.call([&] { return r.store().state().settings.theme; }), Theme::kDark);
         r.call([&] { r.store().setTheme(Theme::kLight); });
         r.settle();
         EXPECT_EQ(r.outboxSize(), 0u);
       }},
      {"signing in as someone else while signed in starts that account from scratch",
       {{changeTheme(Theme::kDark), 0, none},
        {[](Rig& r) {
           r.backend().takeStarts();
           r.signIn("second@example.com");
           // The first account's unsent change is not sent to the second;
           // the bootstrap queues the device's rows for it instead.
           const auto starts = r.backend().takeStarts();
           EXPECT_EQ(starts.at("kv_settings"), 0) << "the cursor started again";
         },
         0,
         {"run", "push kv_settings"}},
        {kNothing, 1500, none}},
       [](Rig& r) {
         EXPECT_EQ(r.call([&] { return r.account().state().userId; }), "user-second@example.com");
         EXPECT_EQ(r.meta(std::string(kBootstrappedKey)).value_or(Json()), Json(true));
         EXPECT_EQ(r.outboxSize(), 0u);
       }},
      {"signing in again as the same account while signed in syncs it again",
       // The only setting is the one the pull just brought: nothing goes back.
       {{[](Rig& r) { r.signIn("first@example.com"); }, 0, {"run"}}},
       [](Rig& r) { EXPECT_EQ(r.call([&] { return r.account().state().userId; }), "user-first@example.com"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.signIn("first@example.com");
    ASSERT_EQ(rig.call([&] { return rig.account().state().status; }), AccountStatus::kSignedIn);
    ASSERT_EQ(rig.meta(std::string(kBootstrappedKey)).value_or(Json()), Json(true))
        << "the first activation bootstrapped";
    rig.backend().take();
    int index = 0;
    for (const Step& step : c.steps) {
      SCOPED_TRACE("step " + std::to_string(index++));
      step.act(rig);
      rig.settle();
      rig.advance(step.advanceMs);
      EXPECT_EQ(rig.backend().take(), step.calls);
    }
    if (c.check) c.check(rig);
  }
}

}  // namespace
}  // namespace velmora::sync
