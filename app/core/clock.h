// The core's only source of time. Production uses SystemClock; tests use
// VirtualClock so that debounces and periodic timers run without sleeping.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace velmora::core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the Unix epoch, UTC.
  virtual int64_t nowMs() const = 0;
  // True when time only moves by advance(); the event loop then never sleeps
  // on the wall clock.
  virtual bool isVirtual() const { return false; }
  // Called (on any thread) whenever time jumps; the event loop re-checks its timers.
  virtual void onAdvance(std::function<void()> listener) {}
};

class SystemClock final : public Clock {
 public:
  int64_t nowMs() const override;
};

// Thread-safe manual clock.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(int64_t startMs = 1767225600000) : now_(startMs) {}  // 2026-01-01T00:00:00Z
  int64_t nowMs() const override;
  bool isVirtual() const override { return true; }
  void onAdvance(std::function<void()> listener) override;
  void advance(int64_t ms);
  void set(int64_t epochMs);

 private:
  mutable std::mutex mu_;
  int64_t now_;  // GUARDED_BY(mu_)
  std::vector<std::function<void()>> listeners_;  // GUARDED_BY(mu_)
};

}  // namespace velmora::core
