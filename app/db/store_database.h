// StoreDatabase: the local database of one data directory as the rest of the
// program sees it — the writer thread, the two repositories, the sync flag
// and the outbox.
//
// Nothing touches the file until the first operation (normally loadAll, the
// store's hydration), which opens and upgrades it. Every operation, the
// outbox ones included, runs on the one writer thread in the order started;
// each completion goes through the Executor (the core loop in the program;
// inline on the writer thread in tests).
//
// Thread: call from one thread (the core loop). The sync flag is atomic
// because the writer thread reads it when recording entries.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/core/clock.h"
#include "app/db/db_writer.h"
#include "app/db/document_reader.h"
#include "app/db/local_project_repository.h"
#include "app/db/outbox.h"
#include "app/db/outbox_project_repository.h"
#include "app/db/project_repository.h"

namespace velmora::store {

struct StoreDatabaseOptions {
  std::string path;                    // the database file (data_dir.h); its folder is made on first use
  const core::Clock* clock = nullptr;  // "now" of operations and upgrades; null: the system clock
  Executor executor;                   // where completions run; empty: inline
  std::function<void(const std::string&)> warn;  // console warnings; empty: stderr
  int busyTimeoutMs = 5000;            // wait for another process's lock
};

class StoreDatabase {
 public:
  explicit StoreDatabase(StoreDatabaseOptions options);
  // Runs every operation already started, then closes the database.
  ~StoreDatabase();
  StoreDatabase(const StoreDatabase&) = delete;
  StoreDatabase& operator=(const StoreDatabase&) = delete;

  // The outbox repository while sync is active, else the local one.
  ProjectRepository& getRepository();
  LocalProjectRepository& localRepository() { return *local_; }

  // Sets the flag that enqueueOutbox reads and switches getRepository(),
  // then, without waiting, tells the activation listener (the sync engine's
  // onActivate / onDeactivate) through the executor.
  void setSyncActive(bool active);
  bool syncActive() const { return syncActive_.load(); }
  void setSyncActivationListener(std::function<void(bool active)> listener);
  // Called (through the executor) after entries were recorded.
  void setOutboxNotifier(std::function<void()> notifier);
  // Called (through the executor) when a repository write was saved but its
  // outbox entries could not be recorded: a sync problem, not lost data.
  // Without a listener the failure is logged as "[sync] …" through `warn`.
  void setOutboxFailureListener(std::function<void(const std::string& reason)> listener);

  // A project's documents read now, on the calling thread, through the read
  // connection of document_reader.h: committed rows only, so the caller
  // makes sure no write of that project's documents is pending or in
  // flight. nullopt when there is no such row. REQUIRES: the database was
  // opened by the writer (hydration ran). Thread: the core loop.
  Result<std::optional<ProjectDocuments>> readProjectDocuments(std::string_view projectId);

  // Records the entry, replacing the entity's previous one, only while sync
  // is active (as seen when the write runs), then notifies.
  void enqueueOutbox(OutboxEntry entry, Done done = {});
  void listOutbox(std::function<void(Result<std::vector<OutboxEntry>>)> done);
  void getOutboxEntry(std::string table, std::string entityId,
                      std::function<void(Result<std::optional<OutboxEntry>>)> done);
  void deleteOutboxEntry(std::string table, std::string entityId, Done done = {});
  // One transaction.
  void deleteOutboxEntries(std::vector<OutboxKey> keys, Done done = {});
  void clearOutbox(Done done = {});

  // Runs `fn` on the writer thread with the open database, in order with the
  // repository's operations: for modules with tables of their own to read or
  // write (images, the sync engine's merges). `fn` opens any transaction it
  // needs (inTransaction).
  template <typename T>
  void run(std::function<Result<T>(Database&)> fn, std::function<void(Result<T>)> done) {
    writer_->submit([this, fn = std::move(fn), done = std::move(done)](Database* db, const Status& openError) {
      auto result = std::make_shared<Result<T>>(db ? fn(*db) : Result<T>(openError));
      if (done) executor_([done, result] { done(std::move(*result)); });
    });
  }
  void run(std::function<Status(Database&)> fn, Done done = {});

  // Returns once every operation started before has finished (tests,
  // shutdown).
  void drain() { writer_->drain(); }
  // Transactions the writer committed for groups of repository writes.
  uint64_t groupsCommitted() const { return writer_->groupsCommitted(); }

 private:
  // On the writer thread: the outbox repository's recorder.
  Status recordOutbox(Database& db, const std::vector<OutboxEntry>& entries);
  void outboxFailed(const Status& reason);

  std::string path_;
  const core::Clock* clock_;
  Executor executor_;
  std::function<void(const std::string&)> warn_;
  std::atomic<bool> syncActive_{false};
  std::mutex mu_;
  std::function<void()> notifier_;               // GUARDED_BY(mu_)
  std::function<void(bool)> activationListener_;  // GUARDED_BY(mu_)
  std::function<void(const std::string&)> outboxFailureListener_;  // GUARDED_BY(mu_)
  int busyTimeoutMs_;
  std::unique_ptr<DocumentReader> reader_;  // core loop only
  std::unique_ptr<DbWriter> writer_;
  std::unique_ptr<LocalProjectRepository> local_;
  std::unique_ptr<OutboxProjectRepository> outbox_;
};

}  // namespace velmora::store
