/*
 * Decides when to sync, runs the work on a worker thread and brings the outcome back to the core
 * loop, where the engine's state and the shown status are changed. Runs are started by activation,
 * stream events, a periodic timer, window focus and coming online; recorded changes schedule a
 * push. Three guards drop late results: alive_ for an engine that was shut down, epoch_ for work
 * begun before a deactivation, and triggerGeneration_ for triggers of a former user.
 */
#include "app/sync/sync_engine.h"

#include <future>

#include "app/sync/local_sync_rows.h"

namespace velmora::sync {

// The pointers in the options are dereferenced unchecked, so they must be set, and what they point
// to must outlive the engine. A missing log becomes an empty function, so log_ can be called
// without a test.
SyncEngine::SyncEngine(SyncEngineOptions o)
    : loop_(*o.loop),
      db_(*o.database),
      store_(*o.store),
      session_(*o.session),
      api_(*o.api),
      status_(*o.status),
      configured_(o.configured),
      realtimeEnabled_(o.realtime),
      log_(o.log ? std::move(o.log) : [](const std::string&) {}),
      runner_(loop_, db_, store_, api_, log_),
      stream_(std::make_unique<RealtimeStream>(session_, log_)),
      worker_(std::make_unique<Worker>()) {}

SyncEngine::~SyncEngine() {
  shutdown();
  // The worker may wait on the core loop; by now the loop has stopped, and
  // such waits run directly or give up on the raised epoch.
  worker_.reset();
}

void SyncEngine::shutdown() {
  // Makes a second call harmless, as when the destructor follows an explicit shutdown.
  if (!*alive_) return;
  // Raised before stopTriggers, which waits for the stream's thread, so that a run in progress can
  // already see it is out of date.
  epoch_->fetch_add(1);
  *alive_ = false;
  stopTriggers();
  if (pushTimer_) loop_.clearTimeout(*pushTimer_);
  pushTimer_.reset();
}

void SyncEngine::attach() {
  // The listeners can outlast the engine. The lock fails once the engine is destroyed, and the
  // flag is false once it is shut down, so both are tested before any member is used.
  std::weak_ptr<bool> alive = alive_;
  db_.setSyncActivationListener([this, alive](bool active) {
    auto a = alive.lock();
    if (!a || !*a) return;
    active ? onActivate() : onDeactivate();
  });
  db_.setOutboxNotifier([this, alive] {
    auto a = alive.lock();
    if (a && *a) schedulePush();
  });
  // The change itself was saved; only its way to the other devices failed.
  db_.setOutboxFailureListener([this, alive](const std::string& reason) {
    auto a = alive.lock();
    if (!a || !*a) return;
    log_("[sync] recording a change for sync failed: " + reason);
    status_.setError(reason);
  });
}

std::function<void()> SyncEngine::onLoop(std::function<void()> fn) {
  std::weak_ptr<bool> alive = alive_;
  // Taken when the wrapper is made and compared when the posted call runs. A wrapper made at
  // generation 5 does nothing once stopTriggers has moved the count to 6, even if its call was
  // already queued.
  const uint64_t generation = triggerGeneration_;
  return [this, alive, generation, fn = std::move(fn)] {
    loop_.post([this, alive, generation, fn] {
      auto a = alive.lock();
      if (a && *a && generation == triggerGeneration_) fn();
    });
  };
}

RunContext SyncEngine::context() const {
  const uint64_t epoch = epoch_->load();
  // The check holds the counter itself and not the engine, so the worker can ask whether its run
  // is still current without touching engine members.
  return RunContext{userId_.value_or(""), [counter = epoch_, epoch] { return counter->load() == epoch; }};
}

// ---- Activation ----

void SyncEngine::onActivate() {
  // Until the bootstrap flag is read, a trigger's runSync could take the
  // in-progress flag and crowd out a first device's bootstrap.
  activating_ = true;
  std::weak_ptr<bool> alive = alive_;
  db_.run<bool>([](store::Database& db) { return readFlag(db, kBootstrappedKey); },
                [this, alive](Result<bool> bootstrapped) {
                  auto a = alive.lock();
                  if (!a || !*a) return;
                  // Cleared before the early returns below; if it stayed set, startGuards would
                  // refuse every later run.
                  activating_ = false;
                  // Sync may have been switched off while the flag was being read.
                  if (!db_.syncActive()) return;
                  if (!bootstrapped.ok()) {
                    log_("[sync] bootstrap failed: " + bootstrapped.message());
                    status_.setError(bootstrapped.message());
                    return;
                  }
                  if (!bootstrapped.value()) {
                    bootstrapSync();
                    return;
                  }
                  db_.run<bool>([](store::Database& db) { return queueImagesOnce(db); }, {});
                  runSync();
                });
}

void SyncEngine::onDeactivate() {
  // Raised first, so a run still on the worker is out of date and finishRun will not replace the
  // idle status set below.
  epoch_->fetch_add(1);
  if (pushTimer_) {
    loop_.clearTimeout(*pushTimer_);
    pushTimer_.reset();
  }
  db_.run([](store::Database& db) { return forgetSyncState(db); },
          [this, alive = std::weak_ptr<bool>(alive_)](const Status& s) {
            auto a = alive.lock();
            if (a && *a && !s.ok()) log_("[sync] clearing the sync state failed: " + s.message());
          });
  status_.setStatus(SyncStatus::kIdle);
  status_.setSetAside(0, {});
}

void SyncEngine::showSetAside(const Result<std::vector<SetAsideItem>>& items) {
  if (!items.ok()) return;
  const auto& all = items.value();
  std::vector<SetAsideName> names;
  // Newest refusals come first, since setAside appends them. The names are limited, but the count
  // passed on covers the whole list.
  for (auto it = all.rbegin(); it != all.rend() && names.size() < kSetAsideNamesShown; ++it) {
    names.push_back({it->table, it->entityId, it->name});
  }
  status_.setSetAside(all.size(), std::move(names));
}

void SyncEngine::waitForWorker() {
  std::promise<void> idle;
  worker_->post([&idle] { idle.set_value(); });
  // The wait keeps idle alive until the posted task has set it, which is why capturing it by
  // reference works.
  idle.get_future().wait();
}

// ---- Runs ----

bool SyncEngine::startGuards() {
  // A refused start is not a failure: the callers report Ok to done. The offline test comes last,
  // so the offline status appears only when nothing else prevents a run.
  if (!db_.syncActive() || inProgress_ || !configured_ || !userId_) return false;
  if (activating_) return false;
  if (!online_) {
    status_.setStatus(SyncStatus::kOffline);
    return false;
  }
  return true;
}

void SyncEngine::runSync(Done done) {
  if (!startGuards()) {
    if (done) done(Status::Ok());
    return;
  }
  startRun(RunKind::kRun, std::move(done));
}

void SyncEngine::bootstrapSync(Done done) {
  if (!startGuards()) {
    if (done) done(Status::Ok());
    return;
  }
  startRun(RunKind::kBootstrap, std::move(done));
}

void SyncEngine::startRun(RunKind kind, Done done) {
  // Set on the loop before the work is posted, so a second trigger arriving meanwhile is refused.
  inProgress_ = true;
  status_.setStatus(SyncStatus::kSyncing);
  const uint64_t epoch = epoch_->load();
  RunContext ctx = context();
  std::weak_ptr<bool> alive = alive_;
  worker_->post([this, alive, kind, epoch, ctx, done = std::move(done)] {
    Status s = kind == RunKind::kBootstrap ? runner_.bootstrap(ctx) : runner_.runSync(ctx);
    auto setAside = runner_.setAsideItems();
    loop_.post([this, alive, kind, epoch, s, setAside, done] {
      auto a = alive.lock();
      // After a shutdown done is not called.
      if (!a || !*a) return;
      if (epoch == epoch_->load()) showSetAside(setAside);
      finishRun(kind, epoch, s, done);
    });
  });
}

void SyncEngine::finishRun(RunKind kind, uint64_t epoch, const Status& s, Done done) {
  // Cleared for an outdated run too, or no later run could start. Only the status update depends
  // on the epoch; done is called either way.
  inProgress_ = false;
  if (epoch == epoch_->load()) {
    if (s.ok()) {
      status_.markSynced(loop_.clock().nowMs());
    } else {
      log_(std::string(kind == RunKind::kBootstrap ? "[sync] bootstrap failed: " : "[sync] runSync failed: ") +
           s.message());
      status_.setError(s.message());
    }
  }
  if (done) done(s);
}

void SyncEngine::schedulePush(int64_t delayMs) {
  // A waiting timer is left as it is, so a burst of changes ends in one push and cannot keep
  // postponing it: with a delay of 1000 ms, changes at 0 and 300 both go out at 1000.
  if (!db_.syncActive() || pushTimer_) return;
  std::weak_ptr<bool> alive = alive_;
  pushTimer_ = loop_.setTimeout(delayMs, [this, alive] {
    auto a = alive.lock();
    if (!a || !*a) return;
    // Reset before pushing, so a change recorded from here on gets a timer of its own.
    pushTimer_.reset();
    pushNow();
  });
}

void SyncEngine::pushNow(Done done) {
  // Neither inProgress_ nor online_ is tested, so a push can be posted during a run. A failure is
  // logged without changing the shown status.
  if (!db_.syncActive() || !configured_ || !userId_) {
    if (done) done(Status::Ok());
    return;
  }
  RunContext ctx = context();
  std::weak_ptr<bool> alive = alive_;
  const uint64_t epoch = epoch_->load();
  worker_->post([this, alive, ctx, epoch, done = std::move(done)] {
    auto pushed = runner_.push(ctx);
    Status s = pushed.status();
    auto setAside = runner_.setAsideItems();
    loop_.post([this, alive, s, epoch, setAside, done] {
      auto a = alive.lock();
      if (!a || !*a) return;
      if (epoch == epoch_->load()) showSetAside(setAside);
      if (!s.ok()) log_("[sync] push failed: " + s.message());
      if (done) done(s);
    });
  });
}

// ---- Triggers ----

void SyncEngine::setUser(std::optional<std::string> userId) {
  if (userId == userId_) return;
  // The old user's stream and timers end before userId_ changes, so they never act for the new
  // user.
  stopTriggers();
  userId_ = std::move(userId);
  if (userId_) startTriggers(*userId_);
}

void SyncEngine::startTriggers(const std::string& userId) {
  // Must come before the onLoop calls below, which capture the current generation.
  ++triggerGeneration_;
  if (realtimeEnabled_ && configured_) {
    RealtimeStream::Callbacks callbacks;
    callbacks.onSubscribed = onLoop([this] { realtimeSubscribed(); });
    callbacks.onChange = onLoop([this] { realtimeChanged(); });
    stream_->start(userId, std::move(callbacks));
  }
  armPeriodic();
}

void SyncEngine::realtimeSubscribed() {
  // Changes made while the stream was down produced no event here, so each new subscription starts
  // a run to catch up.
  if (userId_) runSync();
}

void SyncEngine::realtimeChanged() {
  // The first change starts the timer and later ones are absorbed by it, because the one run that
  // follows covers them all.
  if (!userId_ || coalesceTimer_) return;
  coalesceTimer_ = loop_.setTimeout(kRealtimeCoalesceMs, onLoop([this] {
                                      coalesceTimer_.reset();
                                      runSync();
                                    }));
}

void SyncEngine::armPeriodic() {
  periodicTimer_ = loop_.setTimeout(kPeriodicSyncMs, onLoop([this] {
                                      periodicTimer_.reset();
                                      // A hidden page skips the run, but the timer is armed again
                                      // regardless, so runs resume at the first tick after the
                                      // page is shown.
                                      if (pageVisible_) runSync();
                                      armPeriodic();
                                    }));
}

void SyncEngine::stopTriggers() {
  // Clearing timers cannot recall callbacks already posted to the loop; the new generation makes
  // those do nothing.
  ++triggerGeneration_;
  stream_->stop();
  for (auto* timer : {&coalesceTimer_, &periodicTimer_}) {
    if (*timer) loop_.clearTimeout(**timer);
    timer->reset();
  }
}

void SyncEngine::windowFocused() { runSync(); }

void SyncEngine::setOnline(bool online) {
  // Stored first because startGuards reads it during the run started below.
  online_ = online;
  if (online) {
    runSync();
  } else if (userId_ && db_.syncActive()) {
    status_.setStatus(SyncStatus::kOffline);
  }
}

// Read at the next periodic tick; becoming visible does not start a run by itself.
void SyncEngine::setPageVisible(bool visible) { pageVisible_ = visible; }

}  // namespace velmora::sync
