// The one thread that owns the database connection and runs the repository's
// operations, first in, first out.
//
// Group commit: when the thread wakes it takes every job queued by then.
// Consecutive grouped jobs (submitGrouped: the repository's writes) run in
// one transaction, each inside a SAVEPOINT of its own: a job that fails is
// rolled back to its savepoint and reports its failure, its neighbours are
// kept. The transaction then commits once (one fsync for the whole group),
// and only then does each job learn its outcome, in start order: a job is
// never told "done" before its writes are durable. When the commit itself
// fails, every job of the group is told so. A plain job (submit: loads,
// exports, other modules' work with transactions of their own) runs alone,
// after the group before it was committed. A single write on an idle queue
// is a group of one and commits at once.
//
// The database is opened (and upgraded) by the first job, the store's
// hydration; when opening fails, that job and every later one is told why,
// and each later job tries to open again (a lock held by another process may
// have gone). Completions go back to the caller through an Executor: the core
// loop in the program, inline on the writer thread in tests.
//
// Thread safety: submit() and drain() may be called from any thread; jobs run
// on the writer thread only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/core/status.h"
#include "app/db/database.h"

namespace velmora::core {
class EventLoop;
}

namespace velmora::store {

// Runs a completion somewhere: the core loop, or inline.
using Executor = std::function<void(std::function<void()>)>;
// Runs the completion at once, on the thread that reports it.
Executor inlineExecutor();
// Posts the completion onto the loop's thread.
Executor loopExecutor(core::EventLoop& loop);

class DbWriter {
 public:
  using Opener = std::function<Result<std::unique_ptr<Database>>()>;
  // `db` is the open database, or null with `openError` saying why not.
  using Job = std::function<void(Database* db, const Status& openError)>;
  // Runs inside the group's transaction, in a savepoint; returns the job's
  // own outcome. REQUIRES: it opens no transaction with BEGIN (inTransaction
  // nests as a savepoint).
  using GroupedRun = std::function<Status(Database& db)>;
  // Told the outcome once the group committed (or failed), on the writer
  // thread: the run's failure, the commit's failure, or the open error.
  using GroupedDone = std::function<void(const Status&)>;

  explicit DbWriter(Opener opener);
  // Runs every job already submitted, closes the database and joins.
  ~DbWriter();
  DbWriter(const DbWriter&) = delete;
  DbWriter& operator=(const DbWriter&) = delete;

  void submit(Job job);
  void submitGrouped(GroupedRun run, GroupedDone done);
  // Jobs run in groups so far and groups committed (benchmarks, tests).
  uint64_t groupsCommitted() const { return groupsCommitted_.load(); }
  // Returns once every job submitted before the call has run.
  void drain();

 private:
  struct Queued {
    Job job;
    bool needsDatabase = true;
    GroupedRun run;  // set for grouped jobs
    GroupedDone done;
  };
  void threadMain();
  void enqueue(Queued queued);
  void ensureOpen(Status& openError);
  // Runs a batch's grouped jobs [begin, end) in one transaction.
  void runGroup(std::deque<Queued>& batch, size_t begin, size_t end);

  Opener opener_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Queued> queue_;  // GUARDED_BY(mu_)
  bool stopping_ = false;  // GUARDED_BY(mu_)
  std::unique_ptr<Database> db_;  // writer thread only
  std::atomic<uint64_t> groupsCommitted_{0};
  std::thread thread_;
};

}  // namespace velmora::store
