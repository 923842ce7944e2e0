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

  // Stamps every reply with `lastSeq()` taken as the reply is made (any
  // thread). Set once, before the loop starts.
  void setReplyStamp(std::function<uint64_t()> lastSeq) { replyStamp_ = std::move(lastSeq); }

  // `done` runs on the core thread for synchronous commands.
  void invoke(std::string name, Json args, Done done);
  // Blocks the calling thread until the command has run. REQUIRES: not the core thread,
  // or the loop is not started.
  InvokeResult invokeSync(const std::string& name, const Json& args);

 private:
  EventLoop& loop_;
  Done stamped(Done done) const;

  const CommandRegistry& registry_;
  std::function<uint64_t()> replyStamp_;
};

}  // namespace velmora::core
