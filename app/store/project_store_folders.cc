// Folder actions and the placement of projects and folders in the tree.
#include <set>

#include "app/store/project_store.h"
#include "app/store/store_reorder.h"

namespace velmora::store {

// Puts the folder under parentId, or at the top level when that is null or not live, and returns
// the new id. Two writes follow: the folder record, then the order of its siblings.
std::string ProjectStore::addFolder(std::string_view name, std::optional<std::string> parentId) {
  ActionScope scope(*this);
  // A parent that is not a live folder would hide the new folder from the tree.
  if (parentId && !liveFolder(*parentId)) parentId.reset();
  Folder f = newFolder(name, parentId, now());
  state_.folders.push_back(f);
  delta_.upserted(StoreList::kFolders, f.id);
  persistInBackground("addFolder", [f](ProjectRepository& r, Done d) { r.upsertFolder(f, std::move(d)); });
  // The id list is taken while the closure is created, after the push_back above, so it already
  // includes the new folder.
  persistInBackground("reorderFolders:onAdd", [parentId, ids = folderIdsWithParent(parentId)](ProjectRepository& r,
                                                                                             Done d) {
    r.reorderFolders(parentId, ids, std::move(d));
  });
  return f.id;
}

// An id with no live folder returns before a scope is opened. The closure holds a copy of the
// changed record, so the write does not depend on the pointer f.
void ProjectStore::renameFolder(const std::string& id, std::string_view name) {
  Folder* f = liveFolder(id);
  if (!f) return;
  ActionScope scope(*this);
  f->name = nameOr(name, f->name);
  delta_.upserted(StoreList::kFolders, id);
  persistInBackground("renameFolder", [f = *f](ProjectRepository& r, Done d) { r.upsertFolder(f, std::move(d)); });
}

void ProjectStore::toggleFolder(const std::string& id) {
  Folder* f = liveFolder(id);
  if (!f) return;
  ActionScope scope(*this);
  f->isOpen = !f->isOpen;
  delta_.upserted(StoreList::kFolders, id);
  persistInBackground("toggleFolder", [f = *f](ProjectRepository& r, Done d) { r.upsertFolder(f, std::move(d)); });
}

// Walks from folderId up through parentId and opens each closed folder on the way. With A > B > C
// and only A open, a call for C opens and writes C and B and leaves A alone. The walk ends at the
// top level, at a folder that is not live, or at an id already seen.
void ProjectStore::ensureFolderPathOpen(const std::optional<std::string>& folderId) {
  ActionScope scope(*this);
  std::set<std::string> seen;  // a stored cycle must not loop forever
  std::optional<std::string> next = folderId;
  while (next && seen.insert(*next).second) {
    Folder* f = liveFolder(*next);
    if (!f) break;
    if (!f->isOpen) {
      f->isOpen = true;
      delta_.upserted(StoreList::kFolders, f->id);
      persistInBackground("ensureFolderPathOpen",
                          [f = *f](ProjectRepository& r, Done d) { r.upsertFolder(f, std::move(d)); });
    }
    next = f->parentId;
  }
}

// A null folderId moves the project to the top level and is written as a JSON null. A target that
// is not live refuses the move, whereas addFolder falls back to the top level.
void ProjectStore::moveProjectToFolder(const std::string& projectId, std::optional<std::string> folderId) {
  Project* p = liveProject(projectId);
  if (!p) return;
  if (folderId && !liveFolder(*folderId)) return;
  ActionScope scope(*this);
  p->folderId = folderId;
  delta_.upserted(StoreList::kProjects, projectId);
  persistInBackground("moveProjectToFolder",
                      [projectId, patch = Json{{"folderId", folderId ? Json(*folderId) : Json()}}](
                          ProjectRepository& r, Done d) { r.updateProjectMeta(projectId, patch, std::move(d)); });
}

void ProjectStore::moveFolderToFolder(const std::string& id, std::optional<std::string> parentId) {
  Folder* f = liveFolder(id);
  if (!f) return;
  if (parentId && !liveFolder(*parentId)) return;
  if (parentId) {
    const char* refusal = nullptr;
    if (*parentId == id) {
      refusal = "Cannot move a folder into itself";
    } else {
      std::set<std::string> seen;
      // Climbs from the new parent towards the root looking for id. With A > B > C, moving A under
      // C visits C, B, then A and is refused. The seen set ends the climb if the stored parents
      // already form a loop.
      for (std::optional<std::string> up = parentId; up && seen.insert(*up).second;) {
        if (*up == id) {
          refusal = "Cannot move a folder into its own descendant";
          break;
        }
        const Folder* ancestor = liveFolder(*up);
        up = ancestor ? ancestor->parentId : std::nullopt;
      }
    }
    if (refusal) {
      log(std::string("[store] moveFolderToFolder: cycle prevented: ") + refusal);
      return;
    }
  }
  ActionScope scope(*this);
  f->parentId = parentId;
  delta_.upserted(StoreList::kFolders, id);
  persistInBackground("moveFolderToFolder", [id, parentId](ProjectRepository& r, Done d) {
    r.moveFolderToFolder(id, parentId, std::move(d));
  });
  // The folder already has its new parent here, so the sibling list can contain it. It is filtered
  // out and appended once: X, id, Y becomes X, Y, id, even when the parent did not change.
  std::vector<std::string> order;
  for (const std::string& sibling : folderIdsWithParent(parentId))
    if (sibling != id) order.push_back(sibling);
  order.push_back(id);
  reorderFolders(parentId, order);
}

void ProjectStore::reorderFolders(const std::optional<std::string>& parentId,
                                  const std::vector<std::string>& orderedIds) {
  ActionScope scope(*this);
  refillInPlace(state_.folders, [&](const Folder& f) { return f.parentId == parentId; }, orderedIds);
  delta_.reordered(StoreList::kFolders);
  // The saved ids are read back from the state after the refill, not copied from orderedIds, so
  // the stored order follows what memory holds.
  persistInBackground("reorderFolders", [parentId, ids = folderIdsWithParent(parentId)](ProjectRepository& r,
                                                                                        Done d) {
    r.reorderFolders(parentId, ids, std::move(d));
  });
}

void ProjectStore::reorderProjectsInFolder(const std::optional<std::string>& folderId,
                                           const std::vector<std::string>& orderedIds) {
  ActionScope scope(*this);
  // A null folderId matches the projects at the top level, because two empty optionals compare
  // equal.
  refillInPlace(state_.projects, [&](const Project& p) { return p.folderId == folderId; }, orderedIds);
  delta_.reordered(StoreList::kProjects);
  persistProjectOrder("reorderProjectsInFolder");
}

}  // namespace velmora::store
