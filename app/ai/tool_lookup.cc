/*
 * Gives the tool routines their common steps. The lookups return references into the store or
 * raise ToolError, so callers need no null check but must copy what they use after changing the
 * store.
 */
#include "app/ai/tool_lookup.h"

#include "app/ai/tool_outcome.h"

namespace velmora::ai {

const store::Project& lookupProject(const store::ProjectStore& store, const std::string& projectId) {
  const store::Project* p = store.findProject(projectId);
  if (!p) throw ToolError("project not found: " + projectId);
  return *p;
}

const store::Task& lookupTask(const store::Project& project, const std::string& taskId) {
  const store::Task* t = project.findTask(taskId);
  if (!t) throw ToolError("task not found: " + taskId);
  return *t;
}

bool isLiveFolder(const store::ProjectStore& store, std::string_view folderId) {
  for (const store::Folder& f : store.state().folders) {
    if (f.id == folderId) return true;
  }
  return false;
}

// Null and values of another type also read as "". Where absent and empty must differ,
// optionalStringArg is the one to use.
std::string stringArg(const Json& args, const char* name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> optionalStringArg(const Json& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void refreshOpenEditor(store::ProjectStore& store, const std::string& projectId) {
  // A project that is not open needs no tick.
  if (store.state().settings.activeProjectId == projectId) store.raiseRemoteSyncTick();
}

}  // namespace velmora::ai
