/*
 * Builds the database and the store for one data directory and ties both to the same event loop.
 * The store's options carry a raw pointer to the database, so the database is made first and
 * destroyed last. Both share one log function.
 */
#include "app/store/store_module.h"

#include "app/db/data_dir.h"

namespace velmora::store {

Result<std::unique_ptr<StoreModule>> StoreModule::create(core::EventLoop& loop, core::EventBus& events,
                                                         const std::string& dataDir,
                                                         std::function<void(const std::string&)> log,
                                                         std::function<void(std::string_view)> themeMirror) {
  if (Status made = ensureDataDir(dataDir); !made.ok()) return made;
  std::unique_ptr<StoreModule> module(new StoreModule());
  StoreDatabaseOptions options;
  options.path = databasePath(dataDir);
  options.clock = &loop.clock();
  options.executor = loopExecutor(loop);
  // Copied here, because the store's options take the original by move below.
  options.warn = log;
  module->database_ = std::make_unique<StoreDatabase>(std::move(options));
  ProjectStoreOptions so;
  so.loop = &loop;
  so.database = module->database_.get();
  so.events = &events;
  so.log = std::move(log);
  so.themeMirror = std::move(themeMirror);
  module->store_ = std::make_unique<ProjectStore>(std::move(so));
  return module;
}

StoreModule::~StoreModule() {
  // The store first: completions arriving later find it gone and do nothing.
  store_.reset();
  database_.reset();
}

}  // namespace velmora::store
