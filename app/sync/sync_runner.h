// The blocking half of the sync engine: push, pull and bootstrap as they
// run on the engine's worker thread. Database work goes to the writer
// thread (in order with the store's writes) and is waited for; the store's
// hasPendingWrite and applyRemoteSync are reached on the core loop.
//
// Thread: the engine's worker thread only. REQUIRES: the core loop is
// running (database completions come back through it).
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "app/core/event_loop.h"
#include "app/core/status.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/backend_api.h"

namespace velmora::sync {

// What one run works for: the signed-in user, and whether sync is still on
// for that user (false after a sign-out; the run then stops and writes nothing).
struct RunContext {
  std::string userId;
  std::function<bool()> stillCurrent;
};

struct PushLimits {
  size_t rowsPerRequest = 1000;
  size_t bytesPerRequest = 8 << 20;
};

class SyncRunner {
 public:
  using Log = std::function<void(const std::string&)>;
  SyncRunner(core::EventLoop& loop, store::StoreDatabase& db, store::ProjectStore& store, const BackendApi& api,
             Log log)
      : loop_(loop), db_(db), store_(store), api_(api), log_(std::move(log)) {}

  // Sends the outbox; returns how many entries were sent and acknowledged.
  Result<size_t> push(const RunContext& ctx);
  // Fetches and merges what changed remotely; true when something was applied.
  Result<bool> pull(const RunContext& ctx);
  // Push, then pull.
  Status runSync(const RunContext& ctx);
  // Pull, queue every local row, push, set the bootstrap flags.
  Status bootstrap(const RunContext& ctx);

  void setLimits(PushLimits limits) { limits_ = limits; }

 private:
  template <typename T>
  std::future<Result<T>> submit(std::function<Result<T>(store::Database&)> fn);
  template <typename T>
  Result<T> onWriter(std::function<Result<T>(store::Database&)> fn) { return submit<T>(std::move(fn)).get(); }
  Status onWriter(std::function<Status(store::Database&)> fn);

  Status pushUpserts(const RunContext& ctx, const std::string& table, const std::vector<store::OutboxEntry>& entries,
                     size_t& sent);
  Result<Json> imageRow(const RunContext& ctx, const Json& local, const store::OutboxEntry& entry);
  Status applyRemote(const RunContext& ctx);

  core::EventLoop& loop_;
  store::StoreDatabase& db_;
  store::ProjectStore& store_;
  const BackendApi& api_;
  Log log_;
  PushLimits limits_;
};

}  // namespace velmora::sync
