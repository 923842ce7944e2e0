/*
 * Keeps callbacks by id and passes each event to them in subscription order.
 */
#include "app/core/event_bus.h"

#include <vector>

namespace velmora::core {

EventBus::SinkId EventBus::subscribe(Sink sink) {
  std::lock_guard lock(mu_);
  SinkId id = next_++;
  sinks_.emplace(id, std::move(sink));
  return id;
}

void EventBus::unsubscribe(SinkId id) {
  std::lock_guard lock(mu_);
  sinks_.erase(id);
}

void EventBus::emit(const std::string& name, const Json& payload) {
  std::vector<Sink> sinks;
  {
    std::lock_guard lock(mu_);
    // Copies let sinks run unlocked and subscribe or unsubscribe themselves; one removed meanwhile
    // may still get this event.
    for (auto& [_, s] : sinks_) sinks.push_back(s);
  }
  for (auto& s : sinks) s(name, payload);
}

}  // namespace velmora::core
