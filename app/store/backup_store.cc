// The store's backup actions: export after the pending writes, and an import
// that replaces the data and everything the core held about it.
#include <vector>

#include "app/shell/language.h"
#include "app/backup/backup_repository.h"
#include "app/store/backup_commands.h"
#include "app/store/project_store.h"

namespace velmora::store {

void ProjectStore::exportBackup(std::function<void(Result<std::string>)> done) {
  // The writer runs jobs in order: the flushed edits land before the export
  // reads, so it need not wait for them.
  flushPendingWrites();
  exportJSON(db_, std::move(done));
}

Status ProjectStore::importBackup(std::string_view text) {
  if (loading_) return Status::Error("The data is still loading; try the import again in a moment.");
  ImportOutcome outcome = importJSONAndLoad(db_, text);
  if (!outcome.imported.ok()) return outcome.imported;
  reloadAfterImport(outcome.loaded ? std::move(*outcome.loaded)
                                   : Result<LoadedData>::Error("the imported data was not read"));
  if (events_) events_->emit(std::string(kAppReloadEvent), Json::object());
  return Status::Ok();
}

void ProjectStore::reloadAfterImport(Result<LoadedData> loaded) {
  ++dataGeneration_;
  // Debounced edits and toasts belong to the replaced data.
  for (PendingQueue* q : {&content_, &canvas_}) {
    if (q->timer) loop_.clearTimeout(*q->timer);
    q->timer.reset();
    q->entries.clear();
  }
  documentCache_.clear();
  std::vector<int64_t> toastIds;
  for (const Toast& t : toasts_.toasts()) toastIds.push_back(t.id);
  for (int64_t id : toastIds) toasts_.dismiss(id);

  const int64_t tick = state_.remoteSyncTick + 1;
  {
    ActionScope scope(*this);
    state_ = StoreState{};
    state_.settings.language = std::string(shell::getLanguage());
    // Open editors and boards reload from the new data even before their
    // page does.
    state_.remoteSyncTick = tick;
    delta_.replacedAll();
    finishHydration(std::move(loaded));
  }
  // As at start-up: no live project means the demo projects.
  if (state_.hydrated && state_.projects.empty()) initSeedData();
}

}  // namespace velmora::store
