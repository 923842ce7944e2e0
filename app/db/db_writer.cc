/*
 * Callers append to a queue under mu_ and signal cv_; the one thread swaps the whole queue into a
 * local batch, so jobs run without the lock held and new ones can queue meanwhile. It walks the
 * batch in order, giving each stretch of neighbouring grouped jobs to runGroup and calling plain
 * jobs singly. The connection is opened, used and closed on that thread, so it needs no lock of
 * its own.
 */
#include "app/db/db_writer.h"

#include <future>

#include "app/core/event_loop.h"

namespace velmora::store {

Executor inlineExecutor() {
  return [](std::function<void()> fn) { fn(); };
}

Executor loopExecutor(core::EventLoop& loop) {
  return [&loop](std::function<void()> fn) { loop.post(std::move(fn)); };
}

DbWriter::DbWriter(Opener opener) : opener_(std::move(opener)) {
  thread_ = std::thread([this] { threadMain(); });
}

// Setting stopping_ discards nothing, because threadMain leaves its loop only on an empty queue.
// Must not run on the writer thread, which cannot join itself.
DbWriter::~DbWriter() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void DbWriter::submit(Job job) { enqueue(Queued{std::move(job), true, {}, {}}); }

void DbWriter::submitGrouped(GroupedRun run, GroupedDone done) {
  enqueue(Queued{{}, true, std::move(run), std::move(done)});
}

void DbWriter::enqueue(Queued queued) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(queued));
  }
  cv_.notify_one();
}

// The marker job sets needsDatabase to false, so draining never triggers an open. Called from the
// writer thread it would wait for itself forever.
void DbWriter::drain() {
  std::promise<void> done;
  auto future = done.get_future();
  enqueue(Queued{[&done](Database*, const Status&) { done.set_value(); }, false, {}, {}});
  future.wait();
}

void DbWriter::ensureOpen(Status& openError) {
  if (db_) return;
  auto opened = opener_();
  if (opened.ok()) {
    db_ = std::move(opened.value());
  } else {
    openError = opened.status();
  }
}

namespace {

Status runGuarded(const DbWriter::GroupedRun& run, Database& db) {
  try {
    return run(db);
  } catch (const std::exception& e) {
    return Status::Error(std::string("the write was abandoned: ") + e.what());
  }
}

}  // namespace

void DbWriter::runGroup(std::deque<Queued>& batch, size_t begin, size_t end) {
  Status openError;
  ensureOpen(openError);
  if (!db_) {
    for (size_t i = begin; i < end; ++i) batch[i].done(openError);
    return;
  }
  Database& db = *db_;
  std::vector<Status> outcomes(end - begin);
  // Jobs from `open` on belong to the transaction now open; an error that
  // makes SQLite roll back the whole transaction (a full disk, an I/O
  // error) fails them all, and the rest of the batch starts a new one.
  size_t open = begin;
  Status group = db.exec("BEGIN IMMEDIATE");
  for (size_t i = begin; i < end; ++i) {
    if (!group.ok()) {
      outcomes[i - begin] = group;
      continue;
    }
    Status s = db.exec("SAVEPOINT job");
    if (s.ok()) {
      s = runGuarded(batch[i].run, db);
      // Autocommit being back on means SQLite dropped the whole transaction, savepoint included.
      // With open = 0 and the failure at i = 2, jobs 0 to 2 get the error and open becomes 3.
      if (!s.ok() && !db.inTransaction()) {
        for (size_t k = open; k <= i; ++k) outcomes[k - begin] = s;
        open = i + 1;
        group = db.exec("BEGIN IMMEDIATE");
        continue;
      }
      // ROLLBACK TO undoes the work but leaves the savepoint on the stack, so RELEASE follows in
      // either case; otherwise the next job's savepoint would nest inside this one.
      if (!s.ok()) db.exec("ROLLBACK TO job");
      Status released = db.exec("RELEASE job");
      if (s.ok() && !released.ok()) s = released;
    }
    outcomes[i - begin] = s;
  }
  if (group.ok()) {
    group = db.exec("COMMIT");
    if (!group.ok()) {
      db.exec("ROLLBACK");
    } else {
      groupsCommitted_.fetch_add(1);
    }
    if (!group.ok()) {
      for (size_t k = open; k < end; ++k) outcomes[k - begin] = group;
    }
  }
  for (size_t i = begin; i < end; ++i) batch[i].done(outcomes[i - begin]);
}

void DbWriter::threadMain() {
  for (;;) {
    std::deque<Queued> batch;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, and nothing left to run
      batch.swap(queue_);
    }
    for (size_t i = 0; i < batch.size();) {
      if (batch[i].run) {
        size_t end = i;
        while (end < batch.size() && batch[end].run) ++end;
        runGroup(batch, i, end);
        i = end;
        continue;
      }
      Queued& next = batch[i++];
      Status openError;
      if (next.needsDatabase) ensureOpen(openError);
      next.job(db_.get(), openError);
    }
  }
  db_.reset();
}

}  // namespace velmora::store
