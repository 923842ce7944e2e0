// The merge after a sync pull that names the rows it stored: those records
// are replaced in place and announced one by one, instead of a full reload.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/db/load_all.h"
#include "app/db/local_writes.h"
#include "app/store/project_store.h"

namespace velmora::store {

namespace {

// The settings a pull may change; the others stay on the device.
constexpr std::string_view kPulledSettings[] = {
    "theme",         "language",   "allTasksViewSettings", "showTaskContext",       "colors",
    "notifications", "canvasSnap", "onboardingBasicDone",  "onboardingAdvancedDone"};

template <typename Record>
typename std::vector<Record>::iterator findById(std::vector<Record>& list, const std::string& id) {
  return std::find_if(list.begin(), list.end(), [&](const Record& r) { return r.id == id; });
}

}  // namespace

// Reads only the named rows and hands them to mergeRemoteRows on arrival. An empty change set
// succeeds at once without touching the database. If the store is gone by then, done is not
// called.
void ProjectStore::applyRemoteSync(RemoteChanges changes, Completion done) {
  if (changes.empty()) {
    if (done) done(Status::Ok());
    return;
  }
  std::weak_ptr<ProjectStore*> weak = self_;
  // The reading function shares ownership of the changes, so they outlive this call and it needs
  // nothing from the store.
  auto shared = std::make_shared<RemoteChanges>(std::move(changes));
  // Through the writer: the read sees every write the pull made before.
  db_.run<ChangedRows>([shared](Database& db) { return readChangedRows(db, *shared); },
                       [weak, generation = dataGeneration_, done = std::move(done)](Result<ChangedRows> rows) {
                         auto alive = weak.lock();
                         if (!alive || !*alive) return;
                         if ((*alive)->dataGeneration_ != generation) {
                           if (done) done(Status::Error("the data was replaced by a backup import"));
                           return;
                         }
                         (*alive)->mergeRemoteRows(std::move(rows), std::move(done));
                       });
}

// Merges in a fixed order: projects first, so that tasks find their new owners, then tasks,
// folders and settings, and the sorting last, once each list has its members. A row without a
// value means the record was deleted.
void ProjectStore::mergeRemoteRows(Result<ChangedRows> loaded, Completion done) {
  if (!loaded.ok()) {
    log("[store] applyRemoteSync failed: " + loaded.message());
    if (done) done(loaded.status());
    return;
  }
  ChangedRows& rows = loaded.value();
  {
    ActionScope scope(*this);
    const std::optional<std::string> active = state_.settings.activeProjectId;
    // The open project keeps what it holds while a write of it is pending.
    auto heldOpen = [&](const std::string& id) { return active && *active == id && hasPendingWrite(id); };
    std::unordered_set<std::string> touchedTasks;  // projects whose task list changed
    bool projectsChanged = false;

    for (auto& [id, row] : rows.projects) {
      if (heldOpen(id)) continue;
      // Both lookups are made afresh for each row, since an erase or push_back in an earlier round
      // invalidates iterators into these lists.
      auto live = findById(state_.projects, id);
      auto trashed = findById(state_.trashedProjects, id);
      Project* current = live != state_.projects.end()             ? &*live
                         : trashed != state_.trashedProjects.end() ? &*trashed
                                                                   : nullptr;
      // Out of whichever list holds it, announced.
      auto dropFromItsList = [&, &id = id] {
        if (live != state_.projects.end()) {
          state_.projects.erase(live);
          delta_.removed(StoreList::kProjects, id);
        } else if (trashed != state_.trashedProjects.end()) {
          state_.trashedProjects.erase(trashed);
          delta_.removed(StoreList::kTrashedProjects, id);
        }
      };
      if (!row) {
        dropFromItsList();
        if (!documentCache_.pinned(id)) forgetDocuments(id);
        continue;
      }
      // Must run before the documents are forgotten below: it compares the cached ones with the
      // stored ones, and without a cached copy it could only compare timestamps.
      if (active && *active == id && current && openDocumentsChanged(*current, *row)) {
        ++state_.remoteSyncTick;
        delta_.field(kFieldRemoteSyncTick);
      }
      if (!documentCache_.pinned(id)) forgetDocuments(id);
      Project next = std::move(*row);
      // The tasks held in memory move over to the new record; changed tasks arrive separately in
      // rows.tasks and are merged further down.
      if (current) next.tasks = std::move(current->tasks);
      const bool wasLive = live != state_.projects.end();
      // Still in the same list, so the record is replaced where it stands and keeps its position.
      if (current && wasLive == next.isLive()) {
        *current = std::move(next);
        delta_.upserted(wasLive ? StoreList::kProjects : StoreList::kTrashedProjects, id);
        continue;
      }
      // Reached by a project that is new or changes lists. For example, a trashed project whose
      // row is now live leaves trashedProjects and is appended to projects. After the erase
      // current no longer points to this project, which is why its tasks were taken before. For a
      // new project this call does nothing.
      dropFromItsList();
      const StoreList list = next.isLive() ? StoreList::kProjects : StoreList::kTrashedProjects;
      (next.isLive() ? state_.projects : state_.trashedProjects).push_back(std::move(next));
      delta_.entered(list, id);
      // The record was appended at the end, so the project order has to be applied again below.
      projectsChanged = true;
    }

    // Tasks: where each changed task is now, then where its row puts it.
    std::unordered_map<std::string, std::string> ownerOf;
    {
      // Collecting the wanted ids first lets a single walk over the tasks in memory find each
      // owner.
      std::unordered_set<std::string> wanted;
      for (const auto& [id, row] : rows.tasks) wanted.insert(id);
      for (const auto* list : {&state_.projects, &state_.trashedProjects}) {
        for (const Project& p : *list) {
          for (const Task& t : p.tasks)
            if (wanted.count(t.id)) ownerOf[t.id] = p.id;
        }
      }
    }
    // A pull can carry every task of the library: look projects up by id
    // instead of walking the lists per task. The lists do not change shape
    // from here until the projects are sorted, after the last lookup.
    std::unordered_map<std::string_view, Project*> projectsById;
    // The keys are views of the ids inside the projects, and the values point at them, so adding,
    // removing or moving a project would leave both dangling.
    projectsById.reserve(state_.projects.size() + state_.trashedProjects.size());
    for (auto* list : {&state_.projects, &state_.trashedProjects}) {
      for (Project& p : *list) projectsById.emplace(p.id, &p);  // a live project wins over a trashed twin
    }
    auto projectById = [&](const std::string& id) -> Project* {
      auto it = projectsById.find(id);
      return it == projectsById.end() ? nullptr : it->second;
    };
    // Where each task sits in its project's list, built on first use: a
    // project may receive tens of thousands of tasks in one pull.
    std::unordered_map<Project*, std::unordered_map<std::string, size_t>> taskSlots;
    auto slotsOf = [&](Project* p) -> std::unordered_map<std::string, size_t>& {
      auto [it, added] = taskSlots.try_emplace(p);
      if (added) {
        for (size_t i = 0; i < p->tasks.size(); ++i) it->second.emplace(p->tasks[i].id, i);
      }
      return it->second;
    };
    for (auto& [id, row] : rows.tasks) {
      // Empty when the task was deleted or its row names no project; either way it differs from a
      // real owner's id, so the task leaves that owner's list.
      const std::string target = row && row->projectId ? *row->projectId : std::string();
      if (auto owner = ownerOf.find(id); owner != ownerOf.end() && (heldOpen(owner->second) == false)) {
        // A task held by p1 whose row names p2 is taken out of p1 here and added to p2 below. If
        // the row still names p1, it stays and is overwritten in its slot.
        if (!row || owner->second != target) {
          if (Project* p = projectById(owner->second)) {
            std::erase_if(p->tasks, [&](const Task& t) { return t.id == id; });
            // Erasing shifts the later tasks: in a, b, c, removing a moves c from slot 2 to slot
            // 1. The slot map is therefore dropped, and slotsOf builds it again on the next use.
            taskSlots.erase(p);
            delta_.taskRemoved(p->id, id);
          }
        }
      }
      if (!row || heldOpen(target)) continue;
      Project* p = projectById(target);
      if (!p) {
        log("[store] task " + id + " skipped: its project " + target + " does not exist");
        continue;
      }
      Task task = std::move(*row);
      // In memory the owner is the list that holds the task, so the field is left empty.
      task.projectId.reset();
      auto& slots = slotsOf(p);
      if (auto slot = slots.find(id); slot != slots.end()) {
        p->tasks[slot->second] = std::move(task);
      } else {
        // The slot is recorded before the push: with 3 tasks in the list the new one gets slot 3,
        // which is where push_back puts it.
        slots.emplace(id, p->tasks.size());
        p->tasks.push_back(std::move(task));
      }
      delta_.taskUpserted(p->id, id);
      // Noted for sorting after the loop, so a project that receives many tasks is sorted once.
      touchedTasks.insert(p->id);
    }

    // Folders.
    for (auto& [id, row] : rows.folders) {
      auto live = findById(state_.folders, id);
      auto trashed = findById(state_.trashedFolders, id);
      // A changed folder leaves its old list even if it will return to the same one. Live folders
      // get their order back from orderFolders at the end.
      if (live != state_.folders.end()) {
        state_.folders.erase(live);
        delta_.removed(StoreList::kFolders, id);
      } else if (trashed != state_.trashedFolders.end()) {
        state_.trashedFolders.erase(trashed);
        delta_.removed(StoreList::kTrashedFolders, id);
      }
      if (!row) continue;
      const bool isLive = !row->isTrashed();
      (isLive ? state_.folders : state_.trashedFolders).push_back(std::move(*row));
      delta_.upserted(isLive ? StoreList::kFolders : StoreList::kTrashedFolders, id);
    }

    // Settings and orders.
    MetaRows settingsRows;
    std::vector<std::string> settingsChanged;
    for (auto& [key, value] : rows.meta) {
      if (std::find(std::begin(kPulledSettings), std::end(kPulledSettings), key) != std::end(kPulledSettings)) {
        // A deleted setting adds no row but is still listed as changed, so it takes the value
        // settingsFromMetaRows gives when the row is absent.
        if (value) settingsRows.emplace_back(key, *value);
        settingsChanged.push_back(key);
      }
      // The rest of the key is the project id: "taskOrder:p7" adds p7, so a change of order alone
      // also leads to a sort.
      if (key.starts_with("taskOrder:")) touchedTasks.insert(key.substr(std::string_view("taskOrder:").size()));
      if (key == writes::kProjectOrderKey) projectsChanged = true;
    }
    if (!settingsChanged.empty()) {
      const AppSettings pulled = settingsFromMetaRows(settingsRows);
      // pulled is built from the changed rows alone, so only the listed keys may be copied from
      // it; its other fields do not reflect what is stored.
      for (const std::string& key : settingsChanged) {
        // The language goes through chooseLanguage, because it must also be applied to the shell.
        if (key == "language") {
          state_.settings.language = chooseLanguage(pulled.language);
        } else if (auto value = settingsValue(pulled, key)) {
          applySettingsRow(state_.settings, key, *value);
        }
        delta_.field(key);
      }
      writeThemeMirror();
    }
    auto order = [&](const std::string& key) -> const Json* {
      auto it = rows.orders.find(key);
      return it == rows.orders.end() ? nullptr : &it->second;
    };
    for (const std::string& projectId : touchedTasks) {
      if (heldOpen(projectId)) continue;
      if (Project* p = projectById(projectId)) {
        sortTasksByOrder(p->tasks, order(writes::taskOrderKey(projectId)));
        delta_.tasksReordered(projectId);
      }
    }
    if (projectsChanged) {
      // Without an order row the projects stay as they are, with newly entered ones at the end.
      if (const Json* projectOrder = order(std::string(writes::kProjectOrderKey))) {
        sortProjectsByOrder(state_.projects, projectOrder);
        delta_.reordered(StoreList::kProjects);
      }
    }
    // A changed folder was appended to its list, and a changed folder order may come without any
    // folder row; both need the ordering.
    if (!rows.folders.empty() || std::any_of(rows.meta.begin(), rows.meta.end(),
                                             [](const auto& m) { return m.first.starts_with("folderOrder:"); })) {
      state_.folders = orderFolders(std::move(state_.folders), rows.orders);
      delta_.reordered(StoreList::kFolders);
    }
  }
  if (done) done(Status::Ok());
}

}  // namespace velmora::store
