/*
 * Builds the core objects in dependency order, registers the two commands that belong to no
 * module, and takes everything down again. Shutdown runs the hooks while the loop still works,
 * then stops the loop; only after that does the destructor release the owned modules.
 */
#include "src/lib/app_context.h"

#include <iostream>

#include "src/platform/app_info.h"

namespace velmora::lib {

// Members are initialized in the order the header declares them, so clock_ must stay ahead of
// loop_, and loop_ and registry_ ahead of dispatcher_.
AppContext::AppContext(std::string dataDir, std::unique_ptr<core::Clock> clock)
    : dataDir_(std::move(dataDir)),
      clock_(clock ? std::move(clock) : std::make_unique<core::SystemClock>()),
      loop_(*clock_),
      dispatcher_(loop_, registry_) {
  registerAppCommands();
}

AppContext::~AppContext() {
  shutdown();
  while (!owned_.empty()) owned_.pop_back();
}

void AppContext::start() { loop_.start(); }

void AppContext::onShutdown(std::function<void()> hook) { shutdownHooks_.push_back(std::move(hook)); }

void AppContext::shutdown() {
  // The destructor calls shutdown() again after an explicit call; the flag keeps the hooks from
  // running twice.
  if (shutDown_) return;
  shutDown_ = true;
  // Each hook has its own try block, so a step that throws a std::exception does not keep the
  // older ones from running.
  auto runHooks = [this] {
    for (auto it = shutdownHooks_.rbegin(); it != shutdownHooks_.rend(); ++it) {
      try {
        (*it)();
      } catch (const std::exception& e) {
        std::cerr << "[core] shutdown step failed: " << e.what() << std::endl;
      }
    }
  };
  // A context that was never started has no core thread to run on, so the hooks run on the
  // caller's.
  if (loop_.running()) {
    loop_.call(runHooks);
  } else {
    runHooks();
  }
  loop_.stop();
}

void AppContext::registerAppCommands() {
  registry_.add({"appInfo", {}, [](const Json&) {
                   Json info = Json::object();
                   info["name"] = platform::kProductName;
                   info["version"] = platform::kVersion;
                   info["identifier"] = platform::kIdentifier;
                   info["description"] = platform::kShortDescription;
                   return info;
                 }});
  registry_.add({"pageReady", {{"transport", core::ArgType::kString, false}}, [this](const Json& args) {
                   ++pagesReady_;
                   std::string transport = args.value("transport", "");
                   events_.emit("app:pagesReady", Json{{"count", pagesReady_}});
                   if (onPageReady) onPageReady(transport);
                   return Json();
                 }});
}

}  // namespace velmora::lib
