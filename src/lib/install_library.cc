#include "src/lib/install_library.h"

#include <iostream>
#include <stdexcept>

#include "app/store/project_store.h"
#include "app/store/store_module.h"
#include "app/store/store_commands.h"
#include "app/documents/document_commands.h"
#include "app/documents/image_storage_sqlite.h"
#include "app/documents/image_store.h"
#include "app/documents/search_service.h"
#include "app/shell/language.h"
#include "app/views/view_commands.h"

namespace velmora::lib {

InstalledStore installStore(AppContext& app) {
  auto log = [](const std::string& line) { std::cerr << line << std::endl; };
  auto created = store::StoreModule::create(app.loop(), app.events(), app.dataDir(), log);
  if (!created.ok()) throw std::runtime_error(created.message());
  auto& module = app.own(std::move(created.value()));
  store::ProjectStore& projects = module.store();
  store::registerStoreCommands(app.registry(), projects);
  views::registerViewCommands(app.registry(), {&projects, [&app] { return app.clock().nowMs(); }, [&projects] {
                                                 const std::string& chosen = projects.state().settings.language;
                                                 return chosen.empty() ? std::string(shell::getLanguage()) : chosen;
                                               }});

  // Hydration starts before any page asks, and the first start (no live
  // project) gets the demo projects even when no page is open, so the
  // assistant's tools see the same data as the window.
  app.loop().post([&projects] {
    projects.hydrate([&projects](const Status& status) {
      if (status.ok() && projects.state().projects.empty()) projects.initSeedData();
    });
  });
  app.onShutdown([&projects] { projects.flushPendingWritesAndWait(); });
  return {module.database(), projects};
}

std::shared_ptr<documents::SearchService> installDocuments(AppContext& app, InstalledStore installed) {
  auto& storage = app.own(std::make_unique<documents::SqliteImageStorage>(installed.database));
  auto& images = app.own(std::make_unique<documents::ImageStore>(storage, app.clock()));
  store::ProjectStore& projects = installed.projects;
  documents::registerDocumentCommands(
      app.registry(), {&images, &app.events(), [&projects](const std::string& id) -> std::optional<store::Project> {
                         const store::Project* found = projects.findProject(id);
                         if (!found) found = projects.findTrashedProject(id);
                         if (!found) return std::nullopt;
                         store::Project p = *found;
                         auto docs = projects.documents(id);
                         if (!docs.ok()) throw core::CommandError("The project could not be read: " + docs.message());
                         if (docs.value()) p.setDocuments(*docs.value());
                         return p;
                       }});

  // The search index is rebuilt only when the store reports a change.
  auto revision = std::make_shared<uint64_t>(0);
  projects.subscribe([revision](const Json&) { ++*revision; });
  return documents::registerSearchCommands(
      app.registry(),
      [&projects, revision] {
        return documents::SearchRecords{projects.state().projects, projects.state().folders, *revision,
                                        [&projects](const store::Project& p) { return projects.contentOf(p.id); }};
      },
      [&projects] {
        const std::string& chosen = projects.state().settings.language;
        return chosen.empty() ? std::string(shell::getLanguage()) : chosen;
      });
}

}  // namespace velmora::lib
