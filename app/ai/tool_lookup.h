// Helpers shared by the routines: lookups that raise the tools' messages,
// argument readers, and the open editor's refresh.
//
// Core thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/core/json.h"
#include "app/records/project.h"
#include "app/store/project_store.h"

namespace velmora::ai {

// The live project, else ToolError "project not found: <id>".
const store::Project& lookupProject(const store::ProjectStore& store, const std::string& projectId);
// The task among the project's records, else ToolError "task not found: <id>".
const store::Task& lookupTask(const store::Project& project, const std::string& taskId);
bool isLiveFolder(const store::ProjectStore& store, std::string_view folderId);

// The string member, or "" when absent (validation has checked its type).
std::string stringArg(const Json& args, const char* name);
// The string member; nothing when absent or null.
std::optional<std::string> optionalStringArg(const Json& args, const char* name);

// Raises remoteSyncTick when `projectId` is the open project, so the open
// editor reloads the document a tool has replaced.
void refreshOpenEditor(store::ProjectStore& store, const std::string& projectId);

}  // namespace velmora::ai
