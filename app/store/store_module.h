// StoreModule: the local database of one data directory and the ProjectStore
// on it, wired to the core loop and the event bus — what the composition root
// creates once.
//
//   auto store = StoreModule::create(loop, events, dataDir, log, themeMirror);
//   registerStoreCommands(registry, store.value()->store());
//   onShutdown([&] { store.value()->store().flushPendingWritesAndWait(); });
//
// Thread: create before the loop starts (or on it); everything else on the
// core loop. Destroy after the loop has stopped: the database runs what was
// started, then closes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/event_bus.h"
#include "app/core/event_loop.h"
#include "app/core/status.h"
#include "app/db/store_database.h"
#include "app/store/project_store.h"

namespace velmora::store {

class StoreModule {
 public:
  // Fails when the data directory cannot be made. The database file itself
  // is opened by the first operation (hydration).
  static Result<std::unique_ptr<StoreModule>> create(core::EventLoop& loop, core::EventBus& events,
                                                     const std::string& dataDir,
                                                     std::function<void(const std::string&)> log = {},
                                                     std::function<void(std::string_view)> themeMirror = {});
  ~StoreModule();

  StoreDatabase& database() { return *database_; }
  ProjectStore& store() { return *store_; }

 private:
  StoreModule() = default;
  std::unique_ptr<StoreDatabase> database_;
  std::unique_ptr<ProjectStore> store_;
};

}  // namespace velmora::store
