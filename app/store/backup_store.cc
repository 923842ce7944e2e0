// The store's backup actions: export after the pending writes, and an import
// that replaces the data and everything the core held about it.
#include <optional>
#include <utility>
#include <vector>

#include "app/backup/backup_repository.h"
#include "app/shell/language.h"
#include "app/store/backup_commands.h"
#include "app/store/project_store.h"

namespace velmora::store {

namespace {

constexpr const char* kStillLoading = "The data is still loading; try the import again in a moment.";

}  // namespace

void ProjectStore::exportBackup(std::function<void(Result<std::string>)> done) {
  // The writer runs jobs in order: the flushed edits land before the export
  // reads, so it need not wait for them.
  flushPendingWrites();
  exportJSON(db_, std::move(done));
}

void ProjectStore::exportBackupFile(std::string path, Completion done) {
  flushPendingWrites();
  exportJSONFile(db_, std::move(path), std::move(done));
}

Status ProjectStore::importBackup(std::string_view text) {
  if (loading_) return Status::Error(kStillLoading);
  ImportOutcome outcome = importJSONAndLoad(db_, text);
  return finishImport(std::move(outcome.imported), std::move(outcome.loaded));
}

void ProjectStore::importBackupFile(std::string path, Completion done) {
  if (loading_) {
    if (done) done(Status::Error(kStillLoading));
    return;
  }
  std::weak_ptr<ProjectStore*> weak = self_;
  readBackupFile(db_, std::move(path), [weak, done = std::move(done)](Result<DatabaseRows> rows) mutable {
    auto alive = weak.lock();
    if (!alive || !*alive) return;
    ProjectStore& store = **alive;
    Status s = Status::Ok();
    if (!rows.ok()) {
      s = rows.status();
    } else if (store.loading_) {
      s = Status::Error(kStillLoading);
    } else {
      // Edits made while the file was read belong to the data it replaces.
      ImportOutcome outcome = importRowsAndLoad(store.db_, std::move(rows.value()));
      s = store.finishImport(std::move(outcome.imported), std::move(outcome.loaded));
    }
    if (done) done(s);
  });
}

Status ProjectStore::finishImport(Status imported, std::optional<Result<LoadedData>> loaded) {
  if (!imported.ok()) return imported;
  reloadAfterImport(loaded ? std::move(*loaded) : Result<LoadedData>::Error("the imported data was not read"));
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
