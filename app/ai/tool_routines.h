// The routines behind the thirteen tools (their rows are in tool_table.h).
// Each reads the store afresh, changes it only through ProjectStore actions,
// and returns its result or raises ToolError with the failure message.
// Arguments have passed the check against the tool's arguments
// (tool_validation.h) before a routine runs.
//
// Core thread only: the store and the search index live there.
#pragma once

#include "app/core/json.h"

namespace velmora::documents {
class SearchService;
}
namespace velmora::store {
class ProjectStore;
}

namespace velmora::ai {

struct ToolContext {
  store::ProjectStore& store;
  documents::SearchService& search;
};

using ToolRoutine = Json (*)(ToolContext& context, const Json& args);

// The routines, by catalogue group (project_tools.cc, task_tools.cc).
Json listProjects(ToolContext& context, const Json& args);
Json getProject(ToolContext& context, const Json& args);
Json searchTool(ToolContext& context, const Json& args);
Json createProject(ToolContext& context, const Json& args);
Json updateProjectContent(ToolContext& context, const Json& args);
Json renameProject(ToolContext& context, const Json& args);
Json deleteProject(ToolContext& context, const Json& args);
Json moveProject(ToolContext& context, const Json& args);
Json createFolder(ToolContext& context, const Json& args);
Json listTasks(ToolContext& context, const Json& args);
Json createTask(ToolContext& context, const Json& args);
Json updateTask(ToolContext& context, const Json& args);
Json deleteTask(ToolContext& context, const Json& args);

}  // namespace velmora::ai
