// The local database and the project store of one data folder, wired to the
// core loop, the event bus and the command registry. Hydration starts at once,
// so the page's first getSnapshot finds it under way; the shutdown path
// flushes pending writes and waits for the writer before the process exits.
#pragma once

#include <memory>

#include "src/lib/app_context.h"

namespace velmora::store {
class ProjectStore;
class StoreDatabase;
}  // namespace velmora::store
namespace velmora::documents {
class SearchService;
}  // namespace velmora::documents

namespace velmora::lib {

struct InstalledStore {
  store::StoreDatabase& database;
  store::ProjectStore& projects;
};

// REQUIRES: called before app.start().
InstalledStore installStore(AppContext& app);

// Pictures, Markdown conversion and search over the installed store. Returns
// the search service, for other readers of the same index.
// REQUIRES: called before app.start().
std::shared_ptr<documents::SearchService> installDocuments(AppContext& app, InstalledStore store);

}  // namespace velmora::lib
