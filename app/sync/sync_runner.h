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
#include <map>
#include <memory>
#include <set>
#include <string>

#include "app/core/event_loop.h"
#include "app/core/status.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"
#include "app/sync/backend_api.h"
#include "app/sync/merge_pulled_rows.h"
#include "app/sync/set_aside.h"

namespace velmora::sync {

// What one run works for: the signed-in user, and whether sync is still on
// for that user (false after a sign-out; the run then stops and writes nothing).
struct RunContext {
  std::string userId;
  std::function<bool()> stillCurrent;
};

struct SyncLimits {
  // Push: rows read from the database at a time, and per request.
  size_t rowsPerRead = 5000;
  size_t rowsPerRequest = 1000;
  size_t bytesPerRequest = 8 << 20;
  // Pull: rows per page (projects carry whole documents, so fewer of them).
  size_t rowsPerPage = 2000;
  size_t projectsPerPage = 500;
};

// What a pull wrote locally: the keys per synced table.
using PulledChanges = std::map<std::string, std::set<std::string>>;

class SyncRunner {
 public:
  using Log = std::function<void(const std::string&)>;
  SyncRunner(core::EventLoop& loop, store::StoreDatabase& db, store::ProjectStore& store, const BackendApi& api,
             Log log)
      : loop_(loop), db_(db), store_(store), api_(api), log_(std::move(log)) {}

  // Sends the outbox; returns how many entries were sent and acknowledged.
  Result<size_t> push(const RunContext& ctx);
  // Fetches and merges what changed remotely; true when something was applied.
  // `applied`, when given, receives the keys the pull wrote, by table.
  Result<bool> pull(const RunContext& ctx, PulledChanges* applied = nullptr);
  // Push, then pull.
  Status runSync(const RunContext& ctx);
  // Pull, queue every local row, push, set the bootstrap flags.
  Status bootstrap(const RunContext& ctx);

  // The rows set aside after the backend refused them.
  Result<std::vector<SetAsideItem>> setAsideItems();

  void setLimits(SyncLimits limits) { limits_ = limits; }

 private:
  template <typename T>
  std::future<Result<T>> submit(std::function<Result<T>(store::Database&)> fn);
  template <typename T>
  Result<T> onWriter(std::function<Result<T>(store::Database&)> fn) {
    return submit<T>(std::move(fn)).get();
  }
  Status onWriter(std::function<Status(store::Database&)> fn);

  Status pushUpserts(const RunContext& ctx, const std::string& table, const std::vector<store::OutboxEntry>& entries,
                     size_t& sent);
  // Sends one request; a refused one is split until the refused rows stand
  // alone and are set aside. Acknowledges what the backend took.
  Status sendBatch(const RunContext& ctx, const std::string& table, const Json& rows,
                   const std::vector<store::OutboxEntry>& entries, size_t& sent);
  // `refused`: the picture can never be taken as it is (the message says why).
  Result<Json> imageRow(const RunContext& ctx, const Json& local, const store::OutboxEntry& entry, bool& refused);
  Status setAsideRow(const store::OutboxEntry& entry, const std::string& message);

  Status pullTable(const RunContext& ctx, const std::string& table, PulledChanges& changes);
  Result<std::vector<Json>> fetchPage(const RunContext& ctx, const std::string& table, const PageStart& start,
                                      size_t limit);
  Status fetchPictures(const RunContext& ctx, MergeInput& input);
  Result<MergeOutcome> mergePage(const std::shared_ptr<MergeInput>& input);
  Status applyRemote(const RunContext& ctx, const PulledChanges& changes);

  core::EventLoop& loop_;
  store::StoreDatabase& db_;
  store::ProjectStore& store_;
  const BackendApi& api_;
  Log log_;
  SyncLimits limits_;
};

}  // namespace velmora::sync
