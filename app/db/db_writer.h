// The one thread that owns the database connection and runs the repository's
// operations, first in, first out.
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

#include <condition_variable>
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

  explicit DbWriter(Opener opener);
  // Runs every job already submitted, closes the database and joins.
  ~DbWriter();
  DbWriter(const DbWriter&) = delete;
  DbWriter& operator=(const DbWriter&) = delete;

  void submit(Job job);
  // Returns once every job submitted before the call has run.
  void drain();

 private:
  void threadMain();
  void enqueue(Job job, bool needsDatabase);

  Opener opener_;
  std::mutex mu_;
  std::condition_variable cv_;
  struct Queued {
    Job job;
    bool needsDatabase;
  };
  std::deque<Queued> queue_;  // GUARDED_BY(mu_)
  bool stopping_ = false;  // GUARDED_BY(mu_)
  std::unique_ptr<Database> db_;  // writer thread only
  std::thread thread_;
};

}  // namespace velmora::store
