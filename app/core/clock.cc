/*
 * Gives the time in milliseconds, from the system or from a value moved by hand whose listeners
 * are told of each change.
 */
#include "app/core/clock.h"

#include <chrono>

namespace velmora::core {

int64_t SystemClock::nowMs() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t VirtualClock::nowMs() const {
  std::lock_guard lock(mu_);
  return now_;
}

void VirtualClock::onAdvance(std::function<void()> listener) {
  std::lock_guard lock(mu_);
  listeners_.push_back(std::move(listener));
}

void VirtualClock::advance(int64_t ms) {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard lock(mu_);
    now_ += ms;
    listeners = listeners_;
  }
  // Called on a copy after the lock is released: a listener that asks for nowMs() or adds another
  // would otherwise deadlock on mu_.
  for (auto& l : listeners) l();
}

// Unlike advance() this sets an absolute time, which may lie before the current one.
void VirtualClock::set(int64_t epochMs) {
  std::vector<std::function<void()>> listeners;
  {
    std::lock_guard lock(mu_);
    now_ = epochMs;
    listeners = listeners_;
  }
  for (auto& l : listeners) l();
}

}  // namespace velmora::core
