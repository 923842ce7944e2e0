#include "app/core/dispatcher.h"

namespace velmora::core {

void CommandDispatcher::invoke(std::string name, Json args, Done done) {
  loop_.post([this, name = std::move(name), args = std::move(args), done = std::move(done)] {
    done(registry_.invoke(name, args));
  });
}

InvokeResult CommandDispatcher::invokeSync(const std::string& name, const Json& args) {
  return loop_.call([&] { return registry_.invoke(name, args); });
}

}  // namespace velmora::core
