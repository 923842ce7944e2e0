#include "app/ai/tool_executor.h"

#include <exception>
#include <utility>

#include "app/ai/tool_catalog.h"
#include "app/ai/tool_validation.h"

namespace velmora::ai {

namespace {

struct NamedRoutine {
  std::string_view name;
  ToolRoutine routine;
};

constexpr NamedRoutine kRoutines[] = {
    {"list_projects", listProjects},
    {"get_project", getProject},
    {"search", searchTool},
    {"create_project", createProject},
    {"update_project_content", updateProjectContent},
    {"rename_project", renameProject},
    {"delete_project", deleteProject},
    {"list_tasks", listTasks},
    {"create_task", createTask},
    {"update_task", updateTask},
    {"delete_task", deleteTask},
    {"create_folder", createFolder},
    {"move_project", moveProject},
};

}  // namespace

ToolRoutine findRoutine(std::string_view name) {
  for (const NamedRoutine& r : kRoutines) {
    if (r.name == name) return r.routine;
  }
  return nullptr;
}

ToolOutcome ToolExecutor::execute(std::string_view name, const Json& args) {
  const ToolDefinition* tool = findTool(name);
  ToolRoutine routine = tool ? findRoutine(name) : nullptr;
  if (!routine) return ToolOutcome::failure("unknown tool: " + std::string(name));
  static const Json kEmpty = Json::object();
  const Json& arguments = args.is_null() ? kEmpty : args;
  std::vector<std::string> problems = validateToolArgs(tool->inputSchema, arguments);
  if (!problems.empty()) return ToolOutcome::failure(joinMessages(problems));
  try {
    return ToolOutcome::success(routine(context_, arguments));
  } catch (const std::exception& e) {
    return ToolOutcome::failure(e.what());
  } catch (...) {
    return ToolOutcome::failure("unknown error");
  }
}

}  // namespace velmora::ai
