/*
 * Runs tasks and timers one at a time, on its own thread or on the caller's through runPending.
 * Both drivers take work from takeReady under the mutex and run it in runTimed with the mutex
 * released, so a task may itself post, set or clear timers. New work, stop and the clock's advance
 * callback signal cv_, which wakes the thread to look again.
 */
#include "app/core/event_loop.h"

#include <chrono>
#include <iostream>

namespace velmora::core {

EventLoop::EventLoop(Clock& clock) : clock_(clock) {
  clock_.onAdvance([this] {
    // Holding mu_ keeps the signal from falling between the thread's check for work and its wait.
    std::lock_guard lock(mu_);
    cv_.notify_all();
  });
}

EventLoop::~EventLoop() { stop(); }

void EventLoop::start() {
  std::lock_guard lock(mu_);
  if (started_) return;
  started_ = true;
  stopping_ = false;
  // The new thread blocks on mu_ until start returns, so loopThreadId_ is set before the first
  // task runs.
  thread_ = std::thread([this] { threadMain(); });
  loopThreadId_ = thread_.get_id();
}

void EventLoop::stop() {
  {
    std::lock_guard lock(mu_);
    if (!started_) return;
    stopping_ = true;
    cv_.notify_all();
  }
  if (thread_.joinable() && std::this_thread::get_id() != thread_.get_id()) thread_.join();
  std::lock_guard lock(mu_);
  started_ = false;
  loopThreadId_ = {};
}

void EventLoop::post(Task task) {
  std::lock_guard lock(mu_);
  queue_.push_back(std::move(task));
  cv_.notify_all();
}

EventLoop::TimerId EventLoop::setTimeout(int64_t delayMs, Task task) {
  int64_t due = clock_.nowMs() + (delayMs < 0 ? 0 : delayMs);
  std::lock_guard lock(mu_);
  TimerId id = nextTimer_++;
  // A multimap inserts equal keys last, so timers with the same due time fire in the order they
  // were added.
  timers_.emplace(due, std::make_pair(id, std::move(task)));
  timerDue_[id] = due;
  cv_.notify_all();
  return id;
}

void EventLoop::clearTimeout(TimerId id) {
  std::lock_guard lock(mu_);
  auto it = timerDue_.find(id);
  if (it == timerDue_.end()) return;
  // Only timers sharing this due time are searched; an id that already fired is gone from
  // timerDue_.
  auto [lo, hi] = timers_.equal_range(it->second);
  for (auto t = lo; t != hi; ++t) {
    if (t->second.first == id) {
      timers_.erase(t);
      break;
    }
  }
  timerDue_.erase(it);
}

bool EventLoop::isLoopThread() const {
  std::lock_guard lock(mu_);
  return started_ && std::this_thread::get_id() == loopThreadId_;
}

bool EventLoop::running() const {
  std::lock_guard lock(mu_);
  return started_ && !stopping_;
}

int64_t EventLoop::longestTaskMs() const {
  std::lock_guard lock(mu_);
  return longestTaskMs_;
}

EventLoop::Task EventLoop::takeReady(std::unique_lock<std::mutex>& lock) {
  // Due timers first: a task posted after time moved must see the timers
  // that were due before it.
  if (!timers_.empty() && timers_.begin()->first <= clock_.nowMs()) {
    auto node = timers_.begin();
    Task task = std::move(node->second.second);
    timerDue_.erase(node->second.first);
    timers_.erase(node);
    return task;
  }
  if (!queue_.empty()) {
    Task task = std::move(queue_.front());
    queue_.pop_front();
    return task;
  }
  return {};
}

void EventLoop::runTimed(Task& task) {
  auto begin = std::chrono::steady_clock::now();
  // An exception leaving the thread function would end the process, so a failed task is logged and
  // the loop goes on.
  try {
    task();
  } catch (const std::exception& e) {
    std::cerr << "[core] task failed: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "[core] task failed" << std::endl;
  }
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
  std::lock_guard lock(mu_);
  if (ms > longestTaskMs_) longestTaskMs_ = ms;
}

size_t EventLoop::runPending() {
  size_t count = 0;
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mu_);
      task = takeReady(lock);
    }
    if (!task) return count;
    runTimed(task);
    ++count;
  }
}

void EventLoop::threadMain() {
  for (;;) {
    Task task;
    {
      std::unique_lock lock(mu_);
      for (;;) {
        task = takeReady(lock);
        if (task) break;
        // Tested only when takeReady finds nothing, so stopping first drains the queue and the due
        // timers; later timers do not run.
        if (stopping_) return;
        if (timers_.empty() || clock_.isVirtual()) {
          // With a virtual clock, real waiting says nothing about when a timer is due; the
          // onAdvance callback does the waking.
          cv_.wait(lock);
        } else {
          int64_t wait = timers_.begin()->first - clock_.nowMs();
          cv_.wait_for(lock, std::chrono::milliseconds(wait > 0 ? wait : 0));
        }
      }
    }
    runTimed(task);
  }
}

}  // namespace velmora::core
