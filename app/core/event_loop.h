// The core thread. Every store action, command, sync merge and timer callback
// runs here, one at a time, so core state needs no locks.
//
// Thread safety: post(), setTimeout(), clearTimeout() and call() may be used
// from any thread. Tasks and timers always run on the loop thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "app/core/clock.h"

namespace velmora::core {

class EventLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = uint64_t;

  explicit EventLoop(Clock& clock);
  ~EventLoop();  // stops and joins the thread
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Starts the core thread. Without start(), a test may drive the loop from
  // its own thread with runPending().
  void start();
  // Runs what is already queued, then ends the thread. Idempotent.
  void stop();

  void post(Task task);
  // Fires once, at clock().nowMs() + delayMs or later.
  TimerId setTimeout(int64_t delayMs, Task task);
  void clearTimeout(TimerId id);

  bool isLoopThread() const;
  bool running() const;

  // Runs every queued task and every due timer, repeatedly, until none is
  // ready. Returns how many ran. REQUIRES: the thread is not started, or the
  // caller is the loop thread.
  size_t runPending();

  // Runs fn on the loop thread and waits for its value. Runs fn directly when
  // already on the loop thread. REQUIRES: the loop is started or the caller is
  // the loop thread.
  template <typename F>
  auto call(F&& fn) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isLoopThread() || !running()) return fn();
    auto promise = std::make_shared<std::promise<R>>();
    auto future = promise->get_future();
    post([promise, f = std::forward<F>(fn)]() mutable {
      try {
        if constexpr (std::is_void_v<R>) {
          f();
          promise->set_value();
        } else {
          promise->set_value(f());
        }
      } catch (...) {
        promise->set_exception(std::current_exception());
      }
    });
    return future.get();
  }

  Clock& clock() { return clock_; }

  // Longest time one task or timer ran, in wall milliseconds (for benchmarks).
  int64_t longestTaskMs() const;

 private:
  struct Timer {
    int64_t due;
    TimerId id;
  };
  void threadMain();
  // Pops one ready item under the lock, or returns an empty task.
  Task takeReady(std::unique_lock<std::mutex>& lock);
  void runTimed(Task& task);

  Clock& clock_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Task> queue_;                           // GUARDED_BY(mu_)
  std::multimap<int64_t, std::pair<TimerId, Task>> timers_;  // GUARDED_BY(mu_) due → timer
  std::map<TimerId, int64_t> timerDue_;              // GUARDED_BY(mu_)
  TimerId nextTimer_ = 1;                            // GUARDED_BY(mu_)
  bool stopping_ = false;                            // GUARDED_BY(mu_)
  bool started_ = false;                             // GUARDED_BY(mu_)
  int64_t longestTaskMs_ = 0;                        // GUARDED_BY(mu_)
  std::thread thread_;
  std::thread::id loopThreadId_;
};

}  // namespace velmora::core
