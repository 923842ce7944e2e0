#include "src/lib/install_library.h"

#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "app/documents/document_commands.h"
#include "app/documents/image_storage_sqlite.h"
#include "app/documents/image_store.h"
#include "app/documents/search_service.h"
#include "app/shell/language.h"
#include "app/store/project_store.h"
#include "app/store/store_commands.h"
#include "app/store/store_module.h"
#include "app/views/view_commands.h"

namespace velmora::lib {

InstalledStore installStore(AppContext& app) {
  auto log = [](const std::string& line) { std::cerr << line << std::endl; };
  auto created = store::StoreModule::create(app.loop(), app.events(), app.dataDir(), log);
  if (!created.ok()) throw std::runtime_error(created.message());
  auto& module = app.own(std::move(created.value()));
  store::ProjectStore& projects = module.store();
  store::registerStoreCommands(app.registry(), projects);
  // Replies tell the page which delta they follow, so that awaiting a command
  // and then reading the mirror sees what the command did.
  app.dispatcher().setReplyStamp([&projects] { return projects.publishedSeq(); });
  views::registerViewCommands(app.registry(), {&projects, [&app] { return app.clock().nowMs(); },
                                               [&projects] {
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

namespace {

// Slices short enough that a command waiting behind one is not noticed.
constexpr int kWarmUpSliceMs = 20;
// The page's first load comes before the index.
constexpr int64_t kWarmUpDelayMs = 1500;

// After every store change, indexes what is missing or was touched, one
// slice per turn of the core loop, so that the first search finds it ready.
void scheduleSearchWarmUp(core::EventLoop& loop, store::ProjectStore& projects,
                          const std::shared_ptr<documents::SearchService>& search,
                          const std::shared_ptr<uint64_t>& revision) {
  auto scheduled = std::make_shared<bool>(false);
  auto pump = std::make_shared<std::function<void()>>();
  std::weak_ptr<documents::SearchService> weak = search;
  *pump = [&loop, weak, scheduled, pump = std::weak_ptr<std::function<void()>>(pump)] {
    auto service = weak.lock();
    auto self = pump.lock();
    if (!service || !self) return;
    if (service->warmUp(kWarmUpSliceMs)) {
      *scheduled = false;
      return;
    }
    loop.setTimeout(0, *self);
  };
  projects.subscribe([&loop, weak, revision, scheduled, pump](const Json& delta) {
    ++*revision;
    auto service = weak.lock();
    if (!service) return;
    service->noteChange(delta);
    if (*scheduled) return;
    *scheduled = true;
    loop.setTimeout(kWarmUpDelayMs, *pump);
  });
}

}  // namespace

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

  // Each change marks what it touched; the indexes of those projects are
  // built again on the next search, or by the warm-up a little later.
  auto revision = std::make_shared<uint64_t>(0);
  auto search = documents::registerSearchCommands(
      app.registry(),
      [&projects, revision] {
        return documents::SearchRecords{projects.state().projects, projects.state().folders, *revision,
                                        [&projects](const store::Project& p) { return projects.contentOf(p.id); }};
      },
      [&projects] {
        const std::string& chosen = projects.state().settings.language;
        return chosen.empty() ? std::string(shell::getLanguage()) : chosen;
      });
  scheduleSearchWarmUp(app.loop(), projects, search, revision);
  return search;
}

}  // namespace velmora::lib
