// The sync engine: when sync is active and a user is signed in, pushes the
// outbox and pulls remote changes (sync_runner.h), on these occasions:
//   - activation (onActivate: runSync, or bootstrapSync on a new device);
//   - every recorded outbox entry (schedulePush: one pushNow 1.5 s later);
//   - the realtime channel: subscribed → runSync at once; a change → runSync
//     400 ms later, further changes meanwhile absorbed;
//   - the window gaining focus, the page coming back online, and every 90 s
//     while a page is visible (reported by the page through commands).
// runSync and bootstrapSync share one in-progress flag: a trigger that comes
// during a run is dropped. pushNow does not take the flag; it is queued on
// the same worker, so the two never send at the same time.
//
// Thread: every method on the core loop. Network and database waits happen
// on the engine's worker thread; results come back to the loop. Timers use
// the loop's clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/event_loop.h"
#include "app/core/status.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/auth_session.h"
#include "app/sync/backend_api.h"
#include "app/sync/realtime_stream.h"
#include "app/sync/sync_runner.h"
#include "app/sync/sync_status_store.h"
#include "app/sync/worker.h"

namespace velmora::sync {

inline constexpr int64_t kPushDelayMs = 1500;
inline constexpr int64_t kRealtimeCoalesceMs = 400;
inline constexpr int64_t kPeriodicSyncMs = 90'000;
inline constexpr size_t kSetAsideNamesShown = 5;

struct SyncEngineOptions {
  core::EventLoop* loop = nullptr;
  store::StoreDatabase* database = nullptr;
  store::ProjectStore* store = nullptr;
  AuthSession* session = nullptr;
  const BackendApi* api = nullptr;
  SyncStatusStore* status = nullptr;
  bool configured = false;
  bool realtime = true;  // tests of the other triggers may leave it off
  std::function<void(const std::string&)> log;
};

class SyncEngine {
 public:
  using Done = std::function<void(const Status&)>;

  explicit SyncEngine(SyncEngineOptions options);
  // Waits for the worker's current job. REQUIRES: the core loop has stopped
  // (or was never started).
  ~SyncEngine();
  SyncEngine(const SyncEngine&) = delete;
  SyncEngine& operator=(const SyncEngine&) = delete;

  // Registers onActivate / onDeactivate and schedulePush with the database.
  void attach();
  // On the core loop, before it stops: stops the triggers; a run under way
  // stops at its next step and nothing more is reported.
  void shutdown();

  void onActivate();
  void onDeactivate();
  // `done` runs when the run ended, or at once when it was not started.
  void runSync(Done done = {});
  void bootstrapSync(Done done = {});
  void schedulePush(int64_t delayMs = kPushDelayMs);
  void pushNow(Done done = {});

  // The signed-in user (from the account); starts or stops the triggers.
  void setUser(std::optional<std::string> userId);
  void windowFocused();
  void setOnline(bool online);
  void setPageVisible(bool visible);
  // What the realtime channel reports (also called by tests that run without
  // a stream): subscribed → runSync at once; a change → runSync 400 ms later,
  // changes meanwhile absorbed.
  void realtimeSubscribed();
  void realtimeChanged();

  // Blocks until the jobs posted to the worker so far have run. REQUIRES: not
  // on the core loop while the loop is running (a job may wait on it).
  void waitForWorker();

  bool inProgress() const { return inProgress_; }
  SyncRunner& runner() { return runner_; }

 private:
  enum class RunKind { kRun, kBootstrap };
  bool startGuards();
  void startRun(RunKind kind, Done done);
  void finishRun(RunKind kind, uint64_t epoch, const Status& s, Done done);
  RunContext context() const;
  void startTriggers(const std::string& userId);
  void stopTriggers();
  void armPeriodic();
  void showSetAside(const Result<std::vector<SetAsideItem>>& items);
  // Runs `fn` on the loop later, unless the engine is gone or the triggers changed since.
  std::function<void()> onLoop(std::function<void()> fn);

  core::EventLoop& loop_;
  store::StoreDatabase& db_;
  store::ProjectStore& store_;
  AuthSession& session_;
  const BackendApi& api_;
  SyncStatusStore& status_;
  bool configured_;
  bool realtimeEnabled_;
  std::function<void(const std::string&)> log_;

  SyncRunner runner_;
  std::optional<std::string> userId_;
  bool inProgress_ = false;
  bool activating_ = false;
  bool online_ = true;
  bool pageVisible_ = true;
  std::optional<core::EventLoop::TimerId> pushTimer_;
  std::optional<core::EventLoop::TimerId> coalesceTimer_;
  std::optional<core::EventLoop::TimerId> periodicTimer_;
  uint64_t triggerGeneration_ = 0;
  // Raised by onDeactivate and shutdown; a run started under an older value
  // stops at its next step and writes nothing more. Read on other threads.
  std::shared_ptr<std::atomic<uint64_t>> epoch_ = std::make_shared<std::atomic<uint64_t>>(1);
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<RealtimeStream> stream_;
  std::unique_ptr<Worker> worker_;  // last: joined first
};

}  // namespace velmora::sync
