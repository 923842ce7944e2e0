/*
 * Collects what an action changed as ids and flags, then turns them into the "store:changed"
 * payload. The recording methods never copy records; build() looks the ids up in the state it is
 * given, so it has to run after the action has finished its changes. Several changes to one record
 * thus collapse into its final form, and upserted ids that are no longer found drop out. build()
 * leaves the collected changes in place; clear() starts the next round.
 */
#include "app/store/store_delta.h"

#include <algorithm>
#include <utility>

namespace velmora::store {

namespace {

// Indexed by the value of StoreList, like lists_, so the order must match the enum.
constexpr const char* kListNames[4] = {"projects", "trashedProjects", "folders", "trashedFolders"};

template <typename Record>
Json listDelta(const std::vector<Record>& list, const std::set<std::string>& upserts,
               const std::set<std::string>& entered, const std::vector<std::string>& removes, bool reordered,
               Json (*toMirror)(const Record&, bool)) {
  Json out = Json::object();
  if (!removes.empty()) out["remove"] = removes;
  if (!upserts.empty()) {
    // List order, so that appended records land in order. One plain scan per
    // id: an action touches a few records of a list that may hold thousands.
    std::vector<size_t> positions;
    for (const std::string& id : upserts)
      for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) {
          positions.push_back(i);
          break;
        }
    // The set yields ids alphabetically. For upserts {a, b} and the list [b, x, a] the scan finds
    // 2, then 0; sorting makes it 0, 2, so b is sent before a.
    std::sort(positions.begin(), positions.end());
    Json entries = Json::array();
    for (size_t i : positions) entries.push_back(toMirror(list[i], entered.count(list[i].id) > 0));
    // Stays empty when none of the upserted ids is in the list any more; the member is then left
    // out.
    if (!entries.empty()) out["upsert"] = std::move(entries);
  }
  if (reordered) {
    Json ids = Json::array();
    for (const Record& r : list) ids.push_back(r.id);
    out["order"] = std::move(ids);
  }
  return out;
}

Json projectEntry(const Project& p, bool withTasks) { return projectMirrorJson(p, withTasks); }
// Ignores the flag; it exists so that folders fit the function type listDelta expects.
Json folderEntry(const Folder& f, bool) { return toJson(f); }

// The project and the list (0 live, 1 trashed) that holds it.
std::pair<const Project*, int> findProject(const StoreState& s, const std::string& id) {
  // Live projects are searched first. The pointer refers into the state and is valid only until
  // its lists change.
  for (int list = 0; list < 2; ++list)
    for (const Project& p : list == 0 ? s.projects : s.trashedProjects)
      if (p.id == id) return {&p, list};
  return {nullptr, -1};
}

}  // namespace

void StoreDelta::upserted(StoreList list, const std::string& id) { lists_[int(list)].upserts.insert(id); }

void StoreDelta::entered(StoreList list, const std::string& id) {
  // The upsert is needed too: `entered` alone neither sends a record nor counts in
  // ListChanges::empty().
  lists_[int(list)].upserts.insert(id);
  lists_[int(list)].entered.insert(id);
}

// Keeps an earlier upsert of the id. If the record is back in the list at build time both are
// sent, and the mirror drops it and appends it again; if not, only the removal goes out.
void StoreDelta::removed(StoreList list, const std::string& id) { lists_[int(list)].removes.push_back(id); }
void StoreDelta::reordered(StoreList list) { lists_[int(list)].reordered = true; }

void StoreDelta::taskUpserted(const std::string& projectId, const std::string& taskId) {
  tasks_[projectId].upserts.insert(taskId);
}
void StoreDelta::taskRemoved(const std::string& projectId, const std::string& taskId) {
  auto& t = tasks_[projectId];
  // Upserting t1 and then removing it sends just the removal. An upsert after the removal is kept,
  // so the mirror drops the old task and adds the new one.
  t.upserts.erase(taskId);
  t.removes.push_back(taskId);
}
void StoreDelta::tasksReordered(const std::string& projectId) { tasks_[projectId].reordered = true; }

void StoreDelta::field(std::string_view name) { fields_.insert(std::string(name)); }
void StoreDelta::contentChanged(const std::string& projectId) { content_.insert(projectId); }
void StoreDelta::canvasChanged(const std::string& projectId) { canvas_.insert(projectId); }
void StoreDelta::replacedAll() { replacedAll_ = true; }

bool StoreDelta::empty() const {
  for (const auto& l : lists_)
    if (!l.empty()) return false;
  return tasks_.empty() && fields_.empty() && content_.empty() && canvas_.empty() && !replacedAll_;
}

Json StoreDelta::build(const StoreState& state) const {
  Json out = Json::object();
  // Takes precedence over everything else recorded, since the page reads the state again anyway.
  if (replacedAll_) {
    out["replacedAll"] = true;
    return out;
  }
  // A project whose tasks changed is sent again for its counts.
  ListChanges projectLists[2] = {lists_[0], lists_[1]};
  for (const auto& [projectId, c] : tasks_) {
    // Such a project is already upserted and is sent with its tasks.
    if (lists_[0].entered.count(projectId) || lists_[1].entered.count(projectId)) continue;
    if (auto [p, list] = findProject(state, projectId); p) projectLists[list].upserts.insert(projectId);
  }
  for (int i = 0; i < 4; ++i) {
    // Projects use the extended copies made above, because build() is const and must not add to
    // lists_; folders have no such additions.
    const ListChanges& c = i < 2 ? projectLists[i] : lists_[i];
    if (c.empty()) continue;
    Json d = i < 2 ? listDelta(i == 0 ? state.projects : state.trashedProjects, c.upserts, c.entered, c.removes,
                               c.reordered, projectEntry)
                   : listDelta(i == 2 ? state.folders : state.trashedFolders, c.upserts, c.entered, c.removes,
                               c.reordered, folderEntry);
    // Can be empty although changes were recorded, when the upserted ids have left the list.
    if (!d.empty()) out[kListNames[i]] = std::move(d);
  }
  Json tasks = Json::object();
  for (const auto& [projectId, c] : tasks_) {
    if (lists_[0].entered.count(projectId) || lists_[1].entered.count(projectId)) continue;
    const Project* p = findProject(state, projectId).first;
    // A project that is in neither list has nothing left to update; its removal is reported by the
    // list deltas.
    if (!p) continue;
    Json d = Json::object();
    if (!c.removes.empty()) d["remove"] = c.removes;
    if (!c.upserts.empty()) {
      Json entries = Json::array();
      // Walking the project's own tasks gives the entries in task order and skips ids that no
      // longer exist.
      for (const Task& t : p->tasks)
        if (c.upserts.count(t.id)) entries.push_back(toJson(t));
      if (!entries.empty()) d["upsert"] = std::move(entries);
    }
    if (c.reordered) {
      Json ids = Json::array();
      for (const Task& t : p->tasks) ids.push_back(t.id);
      d["order"] = std::move(ids);
    }
    if (!d.empty()) tasks[projectId] = std::move(d);
  }
  if (!tasks.empty()) out["tasks"] = std::move(tasks);
  if (!fields_.empty()) {
    Json fields = Json::object();
    // The value is read now, so a field set twice is sent once with its last value.
    for (const auto& name : fields_) fields[name] = fieldMirrorJson(state, name);
    out["fields"] = std::move(fields);
  }
  // The ids are sent without checking that the projects still exist.
  if (!content_.empty()) out["contentChanged"] = content_;
  if (!canvas_.empty()) out["canvasChanged"] = canvas_;
  return out;
}

}  // namespace velmora::store
