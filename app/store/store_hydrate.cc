// Hydration (the first load) and the merge after a remote sync.
#include <algorithm>

#include "app/shell/language.h"
#include "app/shell/time_zone.h"
#include "app/store/project_store.h"

namespace velmora::store {

// Loads the whole library through the repository. A call after a successful load is answered at
// once, a call during a load joins the waiters, and a call after a failed load starts a new one,
// because only success sets hydrated.
void ProjectStore::hydrate(Completion done) {
  if (state_.hydrated) {
    if (done) done(Status::Ok());
    return;
  }
  // Queued before the loading_ check, so a caller that joins a running load is answered when that
  // load finishes.
  if (done) hydrateWaiters_.push_back(std::move(done));
  if (loading_) return;  // concurrent calls share the running load
  loading_ = true;
  ++loadsStarted_;
  {
    ActionScope scope(*this);
    if (state_.hydrationError) {
      state_.hydrationError = false;
      delta_.field(kFieldHydrationError);
    }
  }
  // The callback holds only a weak handle; if the store is gone when the load ends, the result is
  // dropped.
  std::weak_ptr<ProjectStore*> weak = self_;
  repo().loadAll([weak](Result<LoadedData> loaded) {
    if (auto alive = weak.lock(); alive && *alive) (*alive)->finishHydration(std::move(loaded));
  });
}

// With an empty stored value the detected language is applied. The result is read back from the
// shell, so the settings hold the language in effect rather than the stored text.
std::string ProjectStore::chooseLanguage(const std::string& stored) {
  shell::applyLanguage(stored.empty() ? shell::detectLanguage() : std::string_view(stored));
  return std::string(shell::getLanguage());
}

void ProjectStore::writeThemeMirror() {
  if (themeMirror_) themeMirror_(toString(state_.settings.theme));
}

void ProjectStore::finishHydration(Result<LoadedData> loaded) {
  loading_ = false;
  // Moved to a local list, with loading_ already false, so a waiter may call hydrate again without
  // changing the list being walked.
  auto waiters = std::move(hydrateWaiters_);
  hydrateWaiters_.clear();
  if (!loaded.ok()) {
    log("[store] hydrate failed: " + loaded.message());
    ActionScope scope(*this);
    state_.hydrationError = true;
    delta_.field(kFieldHydrationError);
    for (auto& w : waiters) w(loaded.status());
    return;
  }
  {
    ActionScope scope(*this);
    LoadedData& data = loaded.value();
    // Taken before the settings are moved out of data; the check for an empty zone comes after
    // that move.
    const std::string storedZone = data.settings.timezone;
    data.settings.language = chooseLanguage(data.settings.language);
    state_.projects = std::move(data.projects);
    state_.folders = std::move(data.folders);
    state_.trashedProjects = std::move(data.trashedProjects);
    state_.trashedFolders = std::move(data.trashedFolders);
    state_.settings = std::move(data.settings);
    state_.hydrated = true;
    state_.hydrationError = false;
    if (storedZone.empty()) {
      // Pins the first start's zone; not watched, a failure pins it next time.
      state_.settings.timezone = shell::deviceTimeZone();
      repo().setMeta("timezone", state_.settings.timezone);
    }
    writeThemeMirror();
    delta_.replacedAll();
  }
  for (auto& w : waiters) w(Status::Ok());
}

// Tells whether the stored documents of a project differ from the held ones. With cached documents
// it compares contents and, on a difference, also puts the stored version in the cache. Without
// them it compares timestamps: held 100 against loaded 120 counts as changed.
bool ProjectStore::openDocumentsChanged(const Project& held, const Project& loaded) {
  const ProjectDocuments* before = documentCache_.find(held.id);
  if (!before) return held.updatedAt != loaded.updatedAt;  // nothing in memory to compare with
  auto after = db_.readProjectDocuments(held.id);
  // A failed read or a missing row counts as changed, and the cached documents stay as they were.
  if (!after.ok() || !after.value()) return true;
  if (*before == *after.value()) return false;
  holdDocuments(held.id, std::move(*after.value()));
  return true;
}

void ProjectStore::dropUnpinnedDocuments() {
  // The ids are collected first, because erasing inside forEach would change the cache while it is
  // being walked.
  std::vector<std::string> ids;
  documentCache_.forEach([&](const std::string& id, bool pinned) {
    if (!pinned) ids.push_back(id);
  });
  for (const std::string& id : ids) documentCache_.erase(id);
}

void ProjectStore::applyRemoteSync(Completion done) {
  std::weak_ptr<ProjectStore*> weak = self_;
  repo().loadAll([weak, generation = dataGeneration_, done = std::move(done)](Result<LoadedData> loaded) mutable {
    auto alive = weak.lock();
    if (!alive || !*alive) return;
    // Rows read before a backup import replaced them must not come back.
    if ((*alive)->dataGeneration_ != generation) {
      if (done) done(Status::Error("the data was replaced by a backup import"));
      return;
    }
    (*alive)->finishRemoteSync(std::move(loaded), std::move(done));
  });
}

void ProjectStore::finishRemoteSync(Result<LoadedData> loaded, Completion done) {
  if (!loaded.ok()) {
    log("[store] applyRemoteSync failed: " + loaded.message());
    if (done) done(loaded.status());
    return;
  }
  {
    ActionScope scope(*this);
    LoadedData& data = loaded.value();
    const std::string language = chooseLanguage(data.settings.language);

    const auto& activeId = state_.settings.activeProjectId;
    // a points into state_.projects and b into data.projects, so everything decided about the open
    // project must come before the lists are moved below.
    const Project* a = activeId ? liveProject(*activeId) : nullptr;
    auto b = a ? std::find_if(data.projects.begin(), data.projects.end(),
                              [&](const Project& p) { return p.id == a->id; })
               : data.projects.end();
    const bool bLive = b != data.projects.end();
    // A row trashed remotely stays in the trash: appending the open project
    // to the live list as well would give two records one id. Its pending
    // write still lands on the stored row.
    const bool bTrashed = a && std::any_of(data.trashedProjects.begin(), data.trashedProjects.end(),
                                           [&](const Project& p) { return p.id == a->id; });
    // With a write pending, the copy in memory wins: it overwrites the loaded live row, or is
    // appended when the project is in neither loaded list.
    if (a && hasPendingWrite(a->id)) {
      if (bLive)
        *b = *a;
      else if (!bTrashed)
        data.projects.push_back(*a);
    } else if (a && bLive) {
      if (openDocumentsChanged(*a, *b)) {
        ++state_.remoteSyncTick;
        delta_.field(kFieldRemoteSyncTick);
      }
    } else if (a && !bTrashed) {
      // The open project is in neither loaded list; it is kept so that activeProjectId still finds
      // it.
      data.projects.push_back(*a);
    }
    // Any row may have changed underneath: documents in memory that no
    // write holds are read again when next used.
    dropUnpinnedDocuments();

    state_.projects = std::move(data.projects);
    state_.folders = std::move(data.folders);
    state_.trashedProjects = std::move(data.trashedProjects);
    state_.trashedFolders = std::move(data.trashedFolders);
    // Copied field by field: assigning the whole struct would also replace activeProjectId and
    // timezone, which belong to this device.
    AppSettings& s = state_.settings;
    const AppSettings& l = data.settings;
    s.theme = l.theme;
    s.language = language;
    s.allTasksViewSettings = l.allTasksViewSettings;
    s.showTaskContext = l.showTaskContext;
    s.colors = l.colors;
    s.notifications = l.notifications;
    s.canvasSnap = l.canvasSnap;
    s.onboardingBasicDone = l.onboardingBasicDone;
    s.onboardingAdvancedDone = l.onboardingAdvancedDone;
    writeThemeMirror();
    delta_.replacedAll();
  }
  if (done) done(Status::Ok());
}

}  // namespace velmora::store
