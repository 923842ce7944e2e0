// The thirteen tools an assistant may call through the MCP bridge, one row
// each: what the assistant is told (name, description, arguments) and the
// routine that runs. The catalogue, the argument check and the executor all
// read this table; nothing else lists the tools.
//
// toolTable() is consteval so that a reader that needs only the catalogue
// (the standalone MCP adapter compiles tool_catalog.cc alone) takes its
// columns at compile time and never links a routine.
//
// Constant; thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "app/ai/tool_args.h"
#include "app/ai/tool_routines.h"

namespace velmora::ai {

struct Tool {
  std::string_view name;         // exact; lower snake case
  std::string_view description;  // English, fixed
  ToolArgs args;
  ToolRoutine routine;
};

inline constexpr size_t kToolCount = 13;

inline constexpr std::string_view kTaskStatuses[] = {"not_started", "in_progress", "done"};
inline constexpr std::string_view kTaskPriorities[] = {"low", "medium", "high"};

// Arguments that several tools share.
inline constexpr ToolArg kProjectIdArg = {.name = "projectId", .description = "Project id", .required = true};
inline constexpr ToolArg kTaskIdArg = {.name = "taskId", .description = "Task id", .required = true};
inline constexpr ToolArg kStatusArg = {.name = "status", .description = "Task status", .oneOf = kTaskStatuses};
inline constexpr ToolArg kPriorityArg = {.name = "priority", .description = "Task priority", .oneOf = kTaskPriorities};
inline constexpr ToolArg kDueDateArg = {
    .name = "dueDate", .description = "Due date (ISO-8601, or null to clear)", .nullable = true};

// In catalogue order.
consteval std::array<Tool, kToolCount> toolTable() {
  return {{
      {"list_projects",
       "List all projects (id, name, folder, kind, task count). Use this first to discover project ids.",
       {},
       listProjects},
      {"get_project", "Get one project with its full body content rendered as markdown.", {kProjectIdArg}, getProject},
      {"search",
       "Full-text search across project names, headings, task text and bodies. Returns matching entities.",
       {{.name = "query", .description = "Search query", .required = true}},
       searchTool},
      {"create_project",
       "Create a new project. Optionally seed its body from markdown and place it in a folder.",
       {{.name = "name", .description = "Project name", .required = true},
        {.name = "markdown", .description = "Initial body content as markdown"},
        {.name = "folderId", .description = "Parent folder id, or null for root", .nullable = true}},
       createProject},
      {"update_project_content",
       "Replace a project's entire body with new markdown content.",
       {kProjectIdArg, {.name = "markdown", .description = "New body content as markdown", .required = true}},
       updateProjectContent},
      {"rename_project",
       "Rename a project.",
       {kProjectIdArg, {.name = "name", .description = "New project name", .required = true}},
       renameProject},
      {"delete_project",
       "Move a project to the Trash (soft-delete, reversible by the user).",
       {kProjectIdArg},
       deleteProject},
      {"list_tasks",
       "List tasks, optionally filtered to a single project.",
       {{.name = "projectId", .description = "Filter to one project (optional)"}},
       listTasks},
      {"create_task",
       "Create a standalone task in a project (status, priority and dueDate optional).",
       {kProjectIdArg,
        {.name = "text", .description = "Task text", .required = true},
        kStatusArg,
        kPriorityArg,
        kDueDateArg},
       createTask},
      {"update_task",
       "Update a task's text, status, priority or dueDate. Setting status to \"done\" stamps completion.",
       {kProjectIdArg,
        kTaskIdArg,
        {.name = "text", .description = "New task text"},
        kStatusArg,
        kPriorityArg,
        kDueDateArg},
       updateTask},
      {"delete_task",
       "Delete a task (soft-delete \u2014 removed from the project, reversible).",
       {kProjectIdArg, kTaskIdArg},
       deleteTask},
      {"create_folder",
       "Create a folder, optionally nested under a parent folder.",
       {{.name = "name", .description = "Folder name", .required = true},
        {.name = "parentId", .description = "Parent folder id, or null for root", .nullable = true}},
       createFolder},
      {"move_project",
       "Move a project into a folder (or to the root with folderId = null).",
       {kProjectIdArg,
        {.name = "folderId", .description = "Destination folder id, or null for root", .nullable = true}},
       moveProject},
  }};
}

// The table, in catalogue order.
std::span<const Tool> tools();
// nullptr when no tool has exactly that name.
const Tool* findTool(std::string_view name);

}  // namespace velmora::ai
