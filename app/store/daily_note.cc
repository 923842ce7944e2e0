// ensureDailyNote and initSeedData: the two actions that create records with
// fixed ids, so both first look for the id in the trash.
#include "app/shell/language.h"
#include "app/shell/time_format.h"
#include "app/store/project_store.h"
#include "app/store/seed_projects.h"

namespace velmora::store {

// The id comes from dateKey alone, so a repeated call for a day returns the live note before a
// scope opens and writes nothing.
std::string ProjectStore::ensureDailyNote(std::string_view dateKey) {
  const std::string id = dailyNoteId(dateKey);
  if (liveProject(id)) return id;
  ActionScope scope(*this);
  if (trashedProject(id)) {
    restoreProjectInternal(id);
    return id;
  }
  const std::string language(shell::getLanguage());
  Project note = newDailyNote(dateKey, shell::formatDailyTitle(dateKey, language), now());
  // adoptProject copies the record, so note still carries its documents when the write lambda
  // takes it. It must run before pinUntilWritten, since pinning an uncached id does nothing.
  adoptProject(note, state_.projects);
  delta_.entered(StoreList::kProjects, id);
  persistInBackground(
      "ensureDailyNote", [note = std::move(note)](ProjectRepository& r, Done d) { r.upsertProject(note, std::move(d)); },
      pinUntilWritten(id));
  persistProjectOrder("reorderProjects:onDaily");
  return id;
}

void ProjectStore::initSeedData() {
  if (!state_.projects.empty()) return;
  ActionScope scope(*this);
  // Built from startedAt_ rather than now(), so seeding again after an import uses the same base
  // instant.
  for (Project& demo : demoProjects(startedAt_)) {
    if (trashedProject(demo.id)) {
      restoreProjectInternal(demo.id);
      continue;
    }
    // Copied because demo is moved into the lambda in the same call that evaluates
    // pinUntilWritten(id), and argument order is not fixed.
    const std::string id = demo.id;
    adoptProject(demo, state_.projects);
    delta_.entered(StoreList::kProjects, id);
    persistInBackground(
        "initSeedData", [demo = std::move(demo)](ProjectRepository& r, Done d) { r.upsertProject(demo, std::move(d)); },
        pinUntilWritten(id));
  }
  state_.settings.activeProjectId = state_.projects.front().id;
  persistActiveProjectId("initSeedData");
  persistProjectOrder("initSeedData");
}

}  // namespace velmora::store
