#include "app/ai/tool_catalog.h"

#include <initializer_list>
#include <utility>

namespace velmora::ai {

namespace {

Json stringProperty(std::string_view description) {
  Json p = Json::object();
  p["type"] = "string";
  p["description"] = description;
  return p;
}

Json nullableProperty(std::string_view description) {
  Json p = Json::object();
  p["type"] = "string";
  p["nullable"] = true;
  p["description"] = description;
  return p;
}

Json enumProperty(std::initializer_list<const char*> values, std::string_view description) {
  Json p = Json::object();
  p["type"] = "string";
  p["enum"] = Json::array();
  for (const char* v : values) p["enum"].push_back(v);
  p["description"] = description;
  return p;
}

// The shared definitions, written out in full wherever they are used.
Json projectId() { return stringProperty("Project id"); }
Json taskId() { return stringProperty("Task id"); }
Json status() { return enumProperty({"not_started", "in_progress", "done"}, "Task status"); }
Json priority() { return enumProperty({"low", "medium", "high"}, "Task priority"); }
Json dueDate() { return nullableProperty("Due date (ISO-8601, or null to clear)"); }

using Property = std::pair<const char*, Json>;

Json schema(std::initializer_list<Property> properties, std::initializer_list<const char*> required = {}) {
  Json s = Json::object();
  s["type"] = "object";
  s["properties"] = Json::object();
  for (const auto& [name, property] : properties) s["properties"][name] = property;
  if (required.size() > 0) {
    s["required"] = Json::array();
    for (const char* name : required) s["required"].push_back(name);
  }
  return s;
}

std::vector<ToolDefinition> buildDefinitions() {
  return {
      {"list_projects",
       "List all projects (id, name, folder, kind, task count). Use this first to discover project ids.", schema({})},
      {"get_project", "Get one project with its full body content rendered as markdown.",
       schema({{"projectId", projectId()}}, {"projectId"})},
      {"search",
       "Full-text search across project names, headings, task text and bodies. Returns matching entities.",
       schema({{"query", stringProperty("Search query")}}, {"query"})},
      {"create_project",
       "Create a new project. Optionally seed its body from markdown and place it in a folder.",
       schema({{"name", stringProperty("Project name")},
               {"markdown", stringProperty("Initial body content as markdown")},
               {"folderId", nullableProperty("Parent folder id, or null for root")}},
              {"name"})},
      {"update_project_content", "Replace a project's entire body with new markdown content.",
       schema({{"projectId", projectId()}, {"markdown", stringProperty("New body content as markdown")}},
              {"projectId", "markdown"})},
      {"rename_project", "Rename a project.",
       schema({{"projectId", projectId()}, {"name", stringProperty("New project name")}}, {"projectId", "name"})},
      {"delete_project", "Move a project to the Trash (soft-delete, reversible by the user).",
       schema({{"projectId", projectId()}}, {"projectId"})},
      {"list_tasks", "List tasks, optionally filtered to a single project.",
       schema({{"projectId", stringProperty("Filter to one project (optional)")}})},
      {"create_task", "Create a standalone task in a project (status, priority and dueDate optional).",
       schema({{"projectId", projectId()},
               {"text", stringProperty("Task text")},
               {"status", status()},
               {"priority", priority()},
               {"dueDate", dueDate()}},
              {"projectId", "text"})},
      {"update_task",
       "Update a task's text, status, priority or dueDate. Setting status to \"done\" stamps completion.",
       schema({{"projectId", projectId()},
               {"taskId", taskId()},
               {"text", stringProperty("New task text")},
               {"status", status()},
               {"priority", priority()},
               {"dueDate", dueDate()}},
              {"projectId", "taskId"})},
      {"delete_task", "Delete a task (soft-delete \u2014 removed from the project, reversible).",
       schema({{"projectId", projectId()}, {"taskId", taskId()}}, {"projectId", "taskId"})},
      {"create_folder", "Create a folder, optionally nested under a parent folder.",
       schema({{"name", stringProperty("Folder name")},
               {"parentId", nullableProperty("Parent folder id, or null for root")}},
              {"name"})},
      {"move_project", "Move a project into a folder (or to the root with folderId = null).",
       schema({{"projectId", projectId()}, {"folderId", nullableProperty("Destination folder id, or null for root")}},
              {"projectId"})},
  };
}

}  // namespace

const std::vector<ToolDefinition>& toolDefinitions() {
  static const std::vector<ToolDefinition> kDefinitions = buildDefinitions();
  return kDefinitions;
}

const ToolDefinition* findTool(std::string_view name) {
  for (const ToolDefinition& tool : toolDefinitions()) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

Json catalogJson() {
  Json catalog = Json::array();
  for (const ToolDefinition& tool : toolDefinitions()) {
    Json entry = Json::object();
    entry["name"] = tool.name;
    entry["description"] = tool.description;
    entry["inputSchema"] = tool.inputSchema;
    catalog.push_back(std::move(entry));
  }
  return catalog;
}

const std::string& catalogText() {
  static const std::string kText = catalogJson().dump();
  return kText;
}

}  // namespace velmora::ai
