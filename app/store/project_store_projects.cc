// Project actions: creation, import, naming, colours, the open project and
// the debounced document and board writes.
#include "app/store/project_store.h"

namespace velmora::store {

// Creates a canvas or text project, makes it the active one and returns its id. The project record
// is handed over for writing before the active id and the project order that refer to it.
std::string ProjectStore::addProject(std::string_view name, ProjectKind kind) {
  ActionScope scope(*this);
  const int64_t at = now();
  Project p = kind == ProjectKind::kCanvas ? newCanvasProject(name, at) : newTextProject(name, at);
  // Copied out because p is moved into the write closure below, while the id is still needed for
  // the pin and the return value.
  const std::string id = p.id;
  adoptProject(p, state_.projects);
  state_.settings.activeProjectId = id;
  delta_.entered(StoreList::kProjects, id);
  persistInBackground(
      "addProject", [p = std::move(p)](ProjectRepository& r, Done d) { r.upsertProject(p, std::move(d)); },
      pinUntilWritten(id));
  persistActiveProjectId("setMeta:activeProjectId");
  persistProjectOrder("reorderProjects:onAdd");
  return id;
}

// Imports a batch and returns the id of the last project, which also becomes active. An empty
// batch returns null before anything changes, so it leaves no empty folder behind. A null or empty
// folderName imports to the top level.
std::optional<std::string> ProjectStore::addProjectsWithContent(std::vector<ContentItem> items,
                                                                std::optional<std::string> folderName) {
  if (items.empty()) return std::nullopt;
  ActionScope scope(*this);
  const int64_t at = now();
  std::optional<std::string> folderId;
  if (folderName && !folderName->empty()) {
    // The folder comes first because each project below is created with its id, and its write is
    // likewise issued before theirs.
    Folder f = newFolder(*folderName, std::nullopt, at, kImportedFolder);
    folderId = f.id;
    state_.folders.push_back(f);
    delta_.upserted(StoreList::kFolders, f.id);
    persistInBackground("importChats:folder", [f](ProjectRepository& r, Done d) { r.upsertFolder(f, std::move(d)); });
  }
  std::string lastId;
  for (ContentItem& item : items) {
    Project p = newImportedProject(item.title, std::move(item.content), folderId, at);
    // Kept separately since p is moved from in the persist call. Evaluation order of the arguments
    // is not fixed, so pinUntilWritten must not read p.id there.
    lastId = p.id;
    adoptProject(p, state_.projects);
    delta_.entered(StoreList::kProjects, p.id);
    persistInBackground(
        "importChats:project", [p = std::move(p)](ProjectRepository& r, Done d) { r.upsertProject(p, std::move(d)); },
        pinUntilWritten(lastId));
  }
  state_.settings.activeProjectId = lastId;
  persistActiveProjectId("setMeta:activeProjectId");
  // The active id and the order are written once after the loop, not once per imported project.
  persistProjectOrder("reorderProjects:onImport");
  if (folderId) {
    persistInBackground("reorderFolders:onImport", [ids = folderIdsWithParent(std::nullopt)](ProjectRepository& r,
                                                                                             Done d) {
      r.reorderFolders(std::nullopt, ids, std::move(d));
    });
  }
  return lastId;
}

// The fallback passed to nameOr is the current name, or kUntitledProject when the project has
// none. The patch is built from the updated record, so memory and storage get the same name and
// time.
void ProjectStore::renameProject(const std::string& id, std::string_view name) {
  Project* p = liveProject(id);
  if (!p) return;
  ActionScope scope(*this);
  p->name = nameOr(name, p->name.empty() ? kUntitledProject : std::string_view(p->name));
  p->updatedAt = now();
  delta_.upserted(StoreList::kProjects, id);
  persistInBackground("renameProject", [id, patch = Json{{"name", p->name}, {"updatedAt", p->updatedAt}}](
                                           ProjectRepository& r, Done d) { r.updateProjectMeta(id, patch, std::move(d)); });
}

void ProjectStore::setActiveProject(std::optional<std::string> id) {
  ActionScope scope(*this);
  state_.settings.activeProjectId = std::move(id);
  persistActiveProjectId("setActiveProject");
}

// Replaces the text document in memory and queues the write instead of issuing it directly. One
// timestamp serves both updatedAt and the queue entry.
void ProjectStore::updateProjectContent(const std::string& id, Json document) {
  Project* p = liveProject(id);
  if (!p) return;
  ActionScope scope(*this);
  const int64_t at = now();
  ProjectDocuments* docs = documentsForChange(id);
  // This has to be a copy: the same document is moved into the queue at the end.
  docs->content = document;
  documentsResized(id);
  // Looked up again so that the update below does not rely on a pointer obtained before the
  // document calls.
  p = liveProject(id);
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, id);
  delta_.contentChanged(id);
  enqueue(QueueKind::kContent, id, std::move(document), at);
}

// Follows the same steps as updateProjectContent, but for the board: it has its own queue kind and
// its own change mark.
void ProjectStore::updateProjectCanvas(const std::string& id, Json board) {
  Project* p = liveProject(id);
  if (!p) return;
  ActionScope scope(*this);
  const int64_t at = now();
  ProjectDocuments* docs = documentsForChange(id);
  docs->canvas = board;
  documentsResized(id);
  p = liveProject(id);
  p->updatedAt = at;
  delta_.upserted(StoreList::kProjects, id);
  delta_.canvasChanged(id);
  enqueue(QueueKind::kCanvas, id, std::move(board), at);
}

// A null colour clears the setting and is written as a JSON null. The patch reads p->textColor
// because color has been moved from by then. updatedAt stays as it is.
void ProjectStore::setProjectTextColor(const std::string& id, std::optional<std::string> color) {
  Project* p = liveProject(id);
  if (!p) return;
  ActionScope scope(*this);
  p->textColor = std::move(color);
  delta_.upserted(StoreList::kProjects, id);
  persistInBackground("setProjectTextColor",
                      [id, patch = Json{{"textColor", p->textColor ? Json(*p->textColor) : Json()}}](
                          ProjectRepository& r, Done d) { r.updateProjectMeta(id, patch, std::move(d)); });
}

void ProjectStore::setProjectFillColor(const std::string& id, std::optional<std::string> color) {
  Project* p = liveProject(id);
  if (!p) return;
  ActionScope scope(*this);
  p->fillColor = std::move(color);
  delta_.upserted(StoreList::kProjects, id);
  persistInBackground("setProjectFillColor",
                      [id, patch = Json{{"fillColor", p->fillColor ? Json(*p->fillColor) : Json()}}](
                          ProjectRepository& r, Done d) { r.updateProjectMeta(id, patch, std::move(d)); });
}

// The merge runs before anything is touched, so a rejected patch returns its error with the old
// colours intact. An id with no live project counts as success. What gets written is the full
// merged set, not just the patch.
Status ProjectStore::setProjectStatusColors(const std::string& id, const Json& statusColors) {
  Project* p = liveProject(id);
  if (!p) return Status::Ok();
  auto merged = mergeStatusColors(p->statusColors, statusColors);
  if (!merged.ok()) return merged.status();
  ActionScope scope(*this);
  p->statusColors = std::move(merged.value());
  delta_.upserted(StoreList::kProjects, id);
  persistInBackground("setProjectStatusColors",
                      [id, patch = Json{{"statusColors", statusColorsToJson(p->statusColors)}}](
                          ProjectRepository& r, Done d) { r.updateProjectMeta(id, patch, std::move(d)); });
  return Status::Ok();
}

// Changes only the in-memory counter and its change mark; nothing is written to storage.
void ProjectStore::raiseRemoteSyncTick() {
  ActionScope scope(*this);
  ++state_.remoteSyncTick;
  delta_.field(kFieldRemoteSyncTick);
}

}  // namespace velmora::store
