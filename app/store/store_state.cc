#include "app/store/store_state.h"

#include <algorithm>

namespace velmora::store {

Json projectMirrorJson(const Project& project, bool withTasks) {
  // Serialise without the heavy members instead of copying the project.
  Project light;
  light.id = project.id;
  light.name = project.name;
  light.kind = project.kind;
  light.folderId = project.folderId;
  light.textColor = project.textColor;
  light.fillColor = project.fillColor;
  light.statusColors = project.statusColors;
  light.dateKey = project.dateKey;
  light.createdAt = project.createdAt;
  light.updatedAt = project.updatedAt;
  light.deletedAt = project.deletedAt;
  light.extra_ = project.extra_;
  Json out = toJson(light, ProjectForm::kRow);
  out.erase("content");
  out.erase("canvas");
  int64_t done = 0;
  for (const Task& t : project.tasks)
    if (t.isDone()) ++done;
  out["taskCount"] = static_cast<int64_t>(project.tasks.size());
  out["doneCount"] = done;
  if (withTasks) {
    Json tasks = Json::array();
    tasks.get_ref<Json::array_t&>().reserve(project.tasks.size());
    for (const Task& t : project.tasks) tasks.push_back(toJson(t));
    out["tasks"] = std::move(tasks);
  }
  return out;
}

Json fieldMirrorJson(const StoreState& state, std::string_view field) {
  if (field == kFieldRemoteSyncTick) return state.remoteSyncTick;
  if (field == kFieldHydrated) return state.hydrated;
  if (field == kFieldHydrationError) return state.hydrationError;
  auto value = settingsValue(state.settings, field);
  return value ? *value : Json();
}

Json stateMirrorJson(const StoreState& state, bool withTasks) {
  Json out = Json::object();
  // An ordered object is a vector of pairs with a const key, which it copies,
  // not moves, when it grows: without room made first, every key added after
  // the lists would copy the whole library again.
  out.get_ref<Json::object_t&>().reserve(kSettingsKeys.size() + 7);
  // Sized up front: a library's lists are long, and growing them moves every entry again.
  auto projects = [withTasks](const std::vector<Project>& list) {
    Json arr = Json::array();
    arr.get_ref<Json::array_t&>().reserve(list.size());
    for (const Project& p : list) arr.push_back(projectMirrorJson(p, withTasks));
    return arr;
  };
  auto folders = [](const std::vector<Folder>& list) {
    Json arr = Json::array();
    arr.get_ref<Json::array_t&>().reserve(list.size());
    for (const Folder& f : list) arr.push_back(toJson(f));
    return arr;
  };
  out["projects"] = projects(state.projects);
  out["folders"] = folders(state.folders);
  out["trashedProjects"] = projects(state.trashedProjects);
  out["trashedFolders"] = folders(state.trashedFolders);
  for (std::string_view key : kSettingsKeys) out[std::string(key)] = fieldMirrorJson(state, key);
  out[std::string(kFieldRemoteSyncTick)] = state.remoteSyncTick;
  out[std::string(kFieldHydrated)] = state.hydrated;
  out[std::string(kFieldHydrationError)] = state.hydrationError;
  return out;
}

Json tasksMirrorJson(const StoreState& state, const std::string& after, int64_t minTasks) {
  std::vector<const Project*> sorted;
  sorted.reserve(state.projects.size() + state.trashedProjects.size());
  for (const auto* list : {&state.projects, &state.trashedProjects})
    for (const Project& p : *list)
      if (p.id > after) sorted.push_back(&p);
  std::sort(sorted.begin(), sorted.end(), [](const Project* a, const Project* b) { return a->id < b->id; });

  Json tasksByProject = Json::object();
  auto& members = tasksByProject.get_ref<Json::object_t&>();
  int64_t sent = 0;
  size_t i = 0;
  for (; i < sorted.size() && sent < minTasks; ++i) {
    const Project& p = *sorted[i];
    Json tasks = Json::array();
    tasks.get_ref<Json::array_t&>().reserve(p.tasks.size());
    for (const Task& t : p.tasks) tasks.push_back(toJson(t));
    sent += static_cast<int64_t>(p.tasks.size());
    // Appended, not looked up: ids are unique, and a keyed insert would scan
    // the ordered object for each of thousands of projects.
    members.emplace_back(p.id, std::move(tasks));
  }
  Json out = Json::object();
  out["tasks"] = std::move(tasksByProject);
  out["next"] = i < sorted.size() ? Json(sorted[i - 1]->id) : Json();
  return out;
}

}  // namespace velmora::store
