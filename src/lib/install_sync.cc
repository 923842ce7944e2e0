/*
 * Gives the sync module its view of the loop, events, database and store, then registers its
 * commands and starts it.
 */
#include "src/lib/install_sync.h"

#include <iostream>
#include <memory>

#include "app/sync/sync_module.h"

namespace velmora::lib {

void installSync(AppContext& app, InstalledStore store) {
  sync::SyncModuleOptions options;
  options.loop = &app.loop();
  options.events = &app.events();
  options.database = &store.database;
  options.store = &store.projects;
  options.dataDir = app.dataDir();
  options.backend = sync::backendConfigFromBuildAndEnvironment();
  options.log = [](const std::string& line) { std::cerr << line << std::endl; };
  auto& module = app.own(std::make_unique<sync::SyncModule>(std::move(options)));
  module.registerCommands(app.registry());
  // The saved session is checked once the store has started hydrating.
  module.start();
  // Hooks run newest first, so with installStore called earlier, sync shuts down before the store
  // flushes its pending writes.
  app.onShutdown([&module] { module.shutdown(); });
}

}  // namespace velmora::lib
