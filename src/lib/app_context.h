// The composition root: the core thread, its clock, the command registry and
// the event bus, with every module's commands registered. Both transports
// (desktop window, browser mode) drive one AppContext.
//
// Thread: construct, start() and shutdown() from the main thread. Commands run
// on the core thread (through dispatcher()).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/clock.h"
#include "app/core/command_registry.h"
#include "app/core/dispatcher.h"
#include "app/core/event_bus.h"
#include "app/core/event_loop.h"

namespace velmora::lib {

class AppContext {
 public:
  // `clock` defaults to the system clock; tests pass a virtual one.
  explicit AppContext(std::string dataDir, std::unique_ptr<core::Clock> clock = nullptr);
  ~AppContext();
  AppContext(const AppContext&) = delete;
  AppContext& operator=(const AppContext&) = delete;

  void start();
  // Runs the shutdown hooks on the core thread (newest first), then stops it.
  // Idempotent; safe to call from signal-driven paths on the main thread.
  void shutdown();

  // A hook that must run before the process exits (flushing writes, stopping
  // servers). Runs on the core thread.
  void onShutdown(std::function<void()> hook);

  const std::string& dataDir() const { return dataDir_; }
  core::Clock& clock() { return *clock_; }
  core::EventLoop& loop() { return loop_; }
  core::CommandRegistry& registry() { return registry_; }
  core::EventBus& events() { return events_; }
  core::CommandDispatcher& dispatcher() { return dispatcher_; }

  // Keeps a module's state alive for as long as the context; modules are
  // destroyed newest first, after the core thread has stopped.
  template <typename T>
  T& own(std::unique_ptr<T> module) {
    T& ref = *module;
    owned_.push_back(std::shared_ptr<T>(std::move(module)));
    return ref;
  }

  // Told once per page load that a page is up; the desktop smoke test and the
  // end-to-end tests wait for it.
  std::function<void(const std::string& transport)> onPageReady;

 private:
  void registerAppCommands();

  std::string dataDir_;
  std::unique_ptr<core::Clock> clock_;
  core::EventLoop loop_;
  core::CommandRegistry registry_;
  core::EventBus events_;
  core::CommandDispatcher dispatcher_;
  std::vector<std::function<void()>> shutdownHooks_;  // core thread after start()
  bool shutDown_ = false;                              // main thread
  int pagesReady_ = 0;                                 // core thread
  std::vector<std::shared_ptr<void>> owned_;           // main thread; see own()
};

}  // namespace velmora::lib
