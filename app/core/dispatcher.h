// Carries a command call from any thread (a transport) onto the core thread
// and its result back through a callback.
#pragma once

#include <functional>
#include <string>

#include "app/core/command_registry.h"
#include "app/core/event_loop.h"

namespace velmora::core {

class CommandDispatcher {
 public:
  using Done = std::function<void(InvokeResult)>;

  CommandDispatcher(EventLoop& loop, const CommandRegistry& registry) : loop_(loop), registry_(registry) {}

  // `done` runs on the core thread.
  void invoke(std::string name, Json args, Done done);
  // Blocks the calling thread until the command has run. REQUIRES: not the core thread,
  // or the loop is not started.
  InvokeResult invokeSync(const std::string& name, const Json& args);

 private:
  EventLoop& loop_;
  const CommandRegistry& registry_;
};

}  // namespace velmora::core
