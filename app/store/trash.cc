// The trash: moving projects and folders into it, restoring them and
// deleting them for good.
#include <algorithm>
#include <set>

#include "app/store/project_store.h"

namespace velmora::store {

namespace {

// Removes the record with this id and hands it to the caller, or returns nullopt and leaves the
// list alone. The others keep their order, but pointers and references into the list from the
// removed place on no longer hold.
template <typename Record>
std::optional<Record> takeOut(std::vector<Record>& list, std::string_view id) {
  auto it = std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
  if (it == list.end()) return std::nullopt;
  Record r = std::move(*it);
  list.erase(it);
  return r;
}

// `root` and every folder of `folders` below it.
std::set<std::string> subtreeIds(const std::vector<Folder>& folders, const std::string& root) {
  std::set<std::string> ids{root};
  // A child may stand before its parent in the list, so passes repeat until one adds nothing. With
  // root A and the list C (in B), B (in A), the first pass skips C and adds B, the second adds C,
  // the third ends the loop. Even a cycle of parents ends, since an id is inserted only once.
  for (bool grew = true; grew;) {
    grew = false;
    for (const Folder& f : folders)
      if (f.parentId && ids.count(*f.parentId) && ids.insert(f.id).second) grew = true;
  }
  return ids;
}

}  // namespace

// Call this before the soft delete is handed to persistInBackground; the order of the two writes
// is the whole point. The project is passed by reference because deleteProject has already taken
// it out of the live list.
void ProjectStore::settleBeforeTrash(Project& project, int64_t at) {
  // A debounced write still pending would land after the trashing with its
  // earlier edit time, and its outbox entry would replace the trashing's:
  // a device whose sync cursor had passed that time would never learn of
  // the trashing. Written now, stamped with the trash time, it comes first.
  if (!hasPendingWrite(project.id)) return;
  // The edit time never goes back: with `at` 100, a project edited at 90 becomes 100 and one at
  // 120 stays at 120.
  project.updatedAt = std::max(project.updatedAt, at);
  flushPendingFor(project.id, at);
}

// Falls back to the dashboard when the open project is among those trashed. An empty list, or
// another active project, changes and writes nothing.
void ProjectStore::clearActiveIfAmong(const std::vector<std::string>& projectIds, int64_t) {
  const auto& active = state_.settings.activeProjectId;
  if (!active || std::find(projectIds.begin(), projectIds.end(), *active) == projectIds.end()) return;
  state_.settings.activeProjectId.reset();
  state_.settings.activeView = ViewName::kDashboard;
  persistActiveProjectId("setMeta:activeProjectId");
  persistSetting("activeView", "setMeta:activeView");
}

void ProjectStore::deleteProject(const std::string& id) {
  auto p = takeOut(state_.projects, id);
  if (!p) return;
  ActionScope scope(*this);
  const int64_t at = now();
  p->deletedAt = at;
  settleBeforeTrash(*p, at);
  state_.trashedProjects.push_back(std::move(*p));
  delta_.removed(StoreList::kProjects, id);
  delta_.entered(StoreList::kTrashedProjects, id);
  persistInBackground("softDeleteProject", [id, at](ProjectRepository& r, Done d) {
    r.softDeleteProject(id, at, std::move(d));
  });
  clearActiveIfAmong({id}, at);
}

// Cascade trashes the folder with all folders and projects below it, under one shared time. Detach
// trashes the folder alone and moves its direct children up one level.
void ProjectStore::deleteFolder(const std::string& id, FolderDeleteMode mode) {
  Folder* target = liveFolder(id);
  if (!target) return;
  ActionScope scope(*this);
  const int64_t at = now();
  if (mode == FolderDeleteMode::kCascade) {
    // Collected before the loop, which moves folders out of the list that the search reads.
    const std::set<std::string> folderIds = subtreeIds(state_.folders, id);
    // The survivors are gathered in a new list, so nothing is erased from the one being walked and
    // their order stays the same.
    std::vector<Folder> keptFolders;
    for (Folder& f : state_.folders) {
      if (!folderIds.count(f.id)) {
        keptFolders.push_back(std::move(f));
        continue;
      }
      f.deletedAt = at;
      delta_.removed(StoreList::kFolders, f.id);
      delta_.upserted(StoreList::kTrashedFolders, f.id);
      // The id is copied into the lambda because `f` is moved into the trash right after.
      persistInBackground("softDeleteFolder:cascade", [fid = f.id, at](ProjectRepository& r, Done d) {
        r.softDeleteFolder(fid, at, std::move(d));
      });
      state_.trashedFolders.push_back(std::move(f));
    }
    state_.folders = std::move(keptFolders);
    std::vector<Project> keptProjects;
    std::vector<std::string> trashed;
    for (Project& p : state_.projects) {
      // Projects at the root or in a folder outside the subtree stay.
      if (!p.folderId || !folderIds.count(*p.folderId)) {
        keptProjects.push_back(std::move(p));
        continue;
      }
      p.deletedAt = at;
      settleBeforeTrash(p, at);
      trashed.push_back(p.id);
      delta_.removed(StoreList::kProjects, p.id);
      delta_.entered(StoreList::kTrashedProjects, p.id);
      persistInBackground("softDeleteProject:cascade", [pid = p.id, at](ProjectRepository& r, Done d) {
        r.softDeleteProject(pid, at, std::move(d));
      });
      state_.trashedProjects.push_back(std::move(p));
    }
    state_.projects = std::move(keptProjects);
    // Done once for all trashed projects, after the live list has been put back together.
    clearActiveIfAmong(trashed, at);
    return;
  }

  // Detach: only the folder goes; its children move up to its parent.
  const std::optional<std::string> newParent = target->parentId;
  // `target` must not be used from here on, which is why its parent was copied above. The lookup
  // cannot fail, as liveFolder has just found the id.
  Folder folder = *takeOut(state_.folders, id);
  folder.deletedAt = at;
  state_.trashedFolders.push_back(folder);
  delta_.removed(StoreList::kFolders, id);
  delta_.upserted(StoreList::kTrashedFolders, id);
  persistInBackground("softDeleteFolder:detach", [id, at](ProjectRepository& r, Done d) {
    r.softDeleteFolder(id, at, std::move(d));
  });
  // Read after the folder has gone and before its children move, so it holds just the remaining
  // siblings. With siblings X, Y and children a, b, the final order is X, Y, a, b.
  std::vector<std::string> order = folderIdsWithParent(newParent);
  std::vector<std::string> moved;
  for (Folder& child : state_.folders) {
    // A root folder has no parent id, which never equals `id`, so it is skipped as well.
    if (child.parentId != id) continue;
    child.parentId = newParent;
    moved.push_back(child.id);
    delta_.upserted(StoreList::kFolders, child.id);
    persistInBackground("moveFolderToFolder:detach", [cid = child.id, newParent](ProjectRepository& r, Done d) {
      r.moveFolderToFolder(cid, newParent, std::move(d));
    });
  }
  for (Project& p : state_.projects) {
    if (p.folderId != id) continue;
    p.folderId = newParent;
    delta_.upserted(StoreList::kProjects, p.id);
    // Without a new parent the patch carries an explicit null, which puts the project at the root.
    persistInBackground("updateProjectMeta:detach",
                        [pid = p.id, patch = Json{{"folderId", newParent ? Json(*newParent) : Json()}}](
                            ProjectRepository& r, Done d) { r.updateProjectMeta(pid, patch, std::move(d)); });
  }
  // Moved projects alone do not change the folder order, so nothing is written for it then.
  if (!moved.empty()) {
    order.insert(order.end(), moved.begin(), moved.end());
    reorderFolders(newParent, order);
  }
}

// Opens no ActionScope of its own; restoreProject does that before calling it.
void ProjectStore::restoreProjectInternal(const std::string& id) {
  auto p = takeOut(state_.trashedProjects, id);
  if (!p) return;
  // The folder may itself still be in the trash or be gone. Restoring the project first therefore
  // puts it at the root, while restoring the folder first keeps it inside. The flag is stored
  // because `p` is moved away before the second use.
  const bool toRoot = p->folderId && !liveFolder(*p->folderId);
  if (toRoot) p->folderId.reset();
  p->deletedAt = nullptr;
  state_.projects.push_back(std::move(*p));
  delta_.removed(StoreList::kTrashedProjects, id);
  delta_.entered(StoreList::kProjects, id);
  persistInBackground("restoreProject", [id](ProjectRepository& r, Done d) { r.restoreProject(id, std::move(d)); });
  if (toRoot) {
    // The restore call is given just the id, so the move to the root needs a write of its own.
    persistInBackground("restoreProject:toRoot", [id](ProjectRepository& r, Done d) {
      r.updateProjectMeta(id, Json{{"folderId", nullptr}}, std::move(d));
    });
  }
  persistProjectOrder("restoreProject:reorder");
}

void ProjectStore::restoreProject(const std::string& id) {
  if (!trashedProject(id)) return;
  ActionScope scope(*this);
  restoreProjectInternal(id);
}

// Brings back the folder alone. Folders and projects trashed along with it stay in the trash until
// restored themselves, and a folder whose parent is not live goes to the root.
void ProjectStore::restoreFolder(const std::string& id) {
  auto f = takeOut(state_.trashedFolders, id);
  if (!f) return;
  ActionScope scope(*this);
  const bool toRoot = f->parentId && !liveFolder(*f->parentId);
  if (toRoot) f->parentId.reset();
  f->deletedAt = nullptr;
  const std::optional<std::string> parent = f->parentId;
  state_.folders.push_back(std::move(*f));
  delta_.removed(StoreList::kTrashedFolders, id);
  delta_.upserted(StoreList::kFolders, id);
  persistInBackground("restoreFolder", [id](ProjectRepository& r, Done d) { r.restoreFolder(id, std::move(d)); });
  if (toRoot) {
    persistInBackground("restoreFolder:toRoot", [id](ProjectRepository& r, Done d) {
      r.moveFolderToFolder(id, std::nullopt, std::move(d));
    });
  }
  // The ids are collected here, after the folder has joined the live list, so the saved order can
  // include it.
  persistInBackground("restoreFolder:reorder", [parent, ids = folderIdsWithParent(parent)](ProjectRepository& r,
                                                                                           Done d) {
    r.reorderFolders(parent, ids, std::move(d));
  });
}

void ProjectStore::permanentlyDeleteProject(const std::string& id) {
  // Deleting the row of a live project would lose it at the next start.
  if (liveProject(id)) {
    log("[store] permanentlyDeleteProject: project is not in the trash: " + id);
    return;
  }
  ActionScope scope(*this);
  // An id missing from the trash does not stop the call: the queued writes, the documents and the
  // row are still removed.
  if (takeOut(state_.trashedProjects, id)) delta_.removed(StoreList::kTrashedProjects, id);
  // Both queues are emptied before the delete, so no late write follows for a project that no
  // longer exists.
  dropPending(id, QueueKind::kContent);
  dropPending(id, QueueKind::kCanvas);
  forgetDocuments(id);
  persistInBackground("permanentlyDeleteProject", [id](ProjectRepository& r, Done d) {
    r.deleteProject(id, std::move(d));
  });
}

void ProjectStore::permanentlyDeleteFolder(const std::string& id) {
  if (!trashedFolder(id)) return;
  ActionScope scope(*this);
  // Only trashed folders are searched, so a live folder is not deleted here even if it names one
  // of these as its parent.
  const std::set<std::string> folderIds = subtreeIds(state_.trashedFolders, id);
  // Ids are gathered first because takeOut below changes the list this loop walks.
  std::vector<std::string> projectIds;
  for (const Project& p : state_.trashedProjects)
    if (p.folderId && folderIds.count(*p.folderId)) projectIds.push_back(p.id);
  for (const std::string& fid : folderIds) {
    takeOut(state_.trashedFolders, fid);
    delta_.removed(StoreList::kTrashedFolders, fid);
    persistInBackground("permanentlyDeleteFolder", [fid](ProjectRepository& r, Done d) {
      r.deleteFolder(fid, std::move(d));
    });
  }
  for (const std::string& pid : projectIds) {
    takeOut(state_.trashedProjects, pid);
    forgetDocuments(pid);
    delta_.removed(StoreList::kTrashedProjects, pid);
    persistInBackground("permanentlyDeleteFolder:project", [pid](ProjectRepository& r, Done d) {
      r.deleteProject(pid, std::move(d));
    });
  }
  // The database moves projects that still point at a deleted folder to the
  // root; memory follows.
  for (Project& p : state_.projects) {
    if (p.folderId && folderIds.count(*p.folderId)) {
      p.folderId.reset();
      delta_.upserted(StoreList::kProjects, p.id);
    }
  }
}

void ProjectStore::emptyTrash() {
  if (state_.trashedProjects.empty() && state_.trashedFolders.empty()) return;
  ActionScope scope(*this);
  // The lists are moved into locals, so the state is already empty while the entries are announced
  // and deleted one by one.
  auto projects = std::move(state_.trashedProjects);
  auto folders = std::move(state_.trashedFolders);
  state_.trashedProjects.clear();
  state_.trashedFolders.clear();
  for (const Project& p : projects) {
    delta_.removed(StoreList::kTrashedProjects, p.id);
    forgetDocuments(p.id);
    persistInBackground("emptyTrash:project", [id = p.id](ProjectRepository& r, Done d) {
      r.deleteProject(id, std::move(d));
    });
  }
  // Remembered for the last loop, which frees live projects that still name one of these folders.
  std::set<std::string> folderIds;
  for (const Folder& f : folders) {
    folderIds.insert(f.id);
    delta_.removed(StoreList::kTrashedFolders, f.id);
    persistInBackground("emptyTrash:folder", [id = f.id](ProjectRepository& r, Done d) {
      r.deleteFolder(id, std::move(d));
    });
  }
  for (Project& p : state_.projects) {
    if (p.folderId && folderIds.count(*p.folderId)) {
      p.folderId.reset();
      delta_.upserted(StoreList::kProjects, p.id);
    }
  }
}

}  // namespace velmora::store
