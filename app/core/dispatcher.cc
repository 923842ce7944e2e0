/*
 * Posts command calls to the event loop, wrapping each callback so that the sequence stamp is read
 * at reply time; invokeSync waits on a future for the same reply.
 */
#include "app/core/dispatcher.h"

#include <future>
#include <memory>
#include <mutex>

namespace velmora::core {

CommandDispatcher::Done CommandDispatcher::stamped(Done done) const {
  if (!replyStamp_) return done;
  return [stamp = replyStamp_, done = std::move(done)](InvokeResult r) {
    r.seq = stamp();
    done(std::move(r));
  };
}

void CommandDispatcher::invoke(std::string name, Json args, Done done) {
  loop_.post([this, name = std::move(name), args = std::move(args), done = stamped(std::move(done))] {
    registry_.invokeAsync(name, args, done);
  });
}

InvokeResult CommandDispatcher::invokeSync(const std::string& name, const Json& args) {
  auto promise = std::make_shared<std::promise<InvokeResult>>();
  auto future = promise->get_future();
  // A promise throws when set twice, so the flag lets only the first answer through.
  auto answered = std::make_shared<std::once_flag>();
  auto reply = stamped(
      [promise, answered](InvokeResult r) { std::call_once(*answered, [&] { promise->set_value(std::move(r)); }); });
  if (loop_.running() && !loop_.isLoopThread()) {
    invoke(name, args, reply);
  } else {
    // Posting and then waiting on the core thread would deadlock, so the command runs here.
    registry_.invokeAsync(name, args, reply);
  }
  return future.get();
}

}  // namespace velmora::core
