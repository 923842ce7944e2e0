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

DbWriter::~DbWriter() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void DbWriter::submit(Job job) { enqueue(std::move(job), true); }

void DbWriter::enqueue(Job job, bool needsDatabase) {
  {
    std::lock_guard lock(mu_);
    queue_.push_back(Queued{std::move(job), needsDatabase});
  }
  cv_.notify_one();
}

void DbWriter::drain() {
  std::promise<void> done;
  auto future = done.get_future();
  enqueue([&done](Database*, const Status&) { done.set_value(); }, false);
  future.wait();
}

void DbWriter::threadMain() {
  for (;;) {
    Queued next;
    {
      std::unique_lock lock(mu_);
      cv_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, and nothing left to run
      next = std::move(queue_.front());
      queue_.pop_front();
    }
    Status openError;
    if (!db_ && next.needsDatabase) {
      auto opened = opener_();
      if (opened.ok()) {
        db_ = std::move(opened.value());
      } else {
        openError = opened.status();
      }
    }
    next.job(db_.get(), openError);
  }
  db_.reset();
}

}  // namespace velmora::store
