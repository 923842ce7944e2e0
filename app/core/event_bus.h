// Events from the core to every connected page (desktop window, browser tabs).
// Thread-safe: emit() may be called from any thread; sinks are called on the
// emitting thread, outside the bus's lock, and must not block.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "app/core/json.h"

namespace velmora::core {

class EventBus {
 public:
  using Sink = std::function<void(const std::string& name, const Json& payload)>;
  using SinkId = uint64_t;

  SinkId subscribe(Sink sink);
  void unsubscribe(SinkId id);
  void emit(const std::string& name, const Json& payload);

 private:
  std::mutex mu_;
  std::map<SinkId, Sink> sinks_;  // GUARDED_BY(mu_)
  SinkId next_ = 1;               // GUARDED_BY(mu_)
};

}  // namespace velmora::core
