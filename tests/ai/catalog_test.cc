// The catalogue text the bridge serves: every byte is part of the contract.
#include <gtest/gtest.h>

#include "app/ai/tool_catalog.h"
#include "app/ai/tool_routines.h"

namespace velmora::ai {
namespace {

// Written out by hand from the catalogue table, not generated.
constexpr const char* kPid = R"j("projectId":{"type":"string","description":"Project id"})j";
constexpr const char* kTid = R"j("taskId":{"type":"string","description":"Task id"})j";
constexpr const char* kStatus =
    R"j("status":{"type":"string","enum":["not_started","in_progress","done"],"description":"Task status"})j";
constexpr const char* kPriority =
    R"j("priority":{"type":"string","enum":["low","medium","high"],"description":"Task priority"})j";
constexpr const char* kDue =
    R"j("dueDate":{"type":"string","nullable":true,"description":"Due date (ISO-8601, or null to clear)"})j";

std::string expectedCatalog() {
  const std::string pid = kPid, tid = kTid, status = kStatus, priority = kPriority, due = kDue;
  return std::string("[") +
         R"j({"name":"list_projects","description":"List all projects (id, name, folder, kind, task count). Use this first to discover project ids.","inputSchema":{"type":"object","properties":{}}},)j" +
         R"j({"name":"get_project","description":"Get one project with its full body content rendered as markdown.","inputSchema":{"type":"object","properties":{)j" + pid + R"j(},"required":["projectId"]}},)j" +
         R"j({"name":"search","description":"Full-text search across project names, headings, task text and bodies. Returns matching entities.","inputSchema":{"type":"object","properties":{"query":{"type":"string","description":"Search query"}},"required":["query"]}},)j" +
         R"j({"name":"create_project","description":"Create a new project. Optionally seed its body from markdown and place it in a folder.","inputSchema":{"type":"object","properties":{"name":{"type":"string","description":"Project name"},"markdown":{"type":"string","description":"Initial body content as markdown"},"folderId":{"type":"string","nullable":true,"description":"Parent folder id, or null for root"}},"required":["name"]}},)j" +
         R"j({"name":"update_project_content","description":"Replace a project's entire body with new markdown content.","inputSchema":{"type":"object","properties":{)j" + pid + R"j(,"markdown":{"type":"string","description":"New body content as markdown"}},"required":["projectId","markdown"]}},)j" +
         R"j({"name":"rename_project","description":"Rename a project.","inputSchema":{"type":"object","properties":{)j" + pid + R"j(,"name":{"type":"string","description":"New project name"}},"required":["projectId","name"]}},)j" +
         R"j({"name":"delete_project","description":"Move a project to the Trash (soft-delete, reversible by the user).","inputSchema":{"type":"object","properties":{)j" + pid + R"j(},"required":["projectId"]}},)j" +
         R"j({"name":"list_tasks","description":"List tasks, optionally filtered to a single project.","inputSchema":{"type":"object","properties":{"projectId":{"type":"string","description":"Filter to one project (optional)"}}}},)j" +
         R"j({"name":"create_task","description":"Create a standalone task in a project (status, priority and dueDate optional).","inputSchema":{"type":"object","properties":{)j" + pid + R"j(,"text":{"type":"string","description":"Task text"},)j" + status + "," + priority + "," + due + R"j(},"required":["projectId","text"]}},)j" +
         R"j({"name":"update_task","description":"Update a task's text, status, priority or dueDate. Setting status to \"done\" stamps completion.","inputSchema":{"type":"object","properties":{)j" + pid + "," + tid + R"j(,"text":{"type":"string","description":"New task text"},)j" + status + "," + priority + "," + due + R"j(},"required":["projectId","taskId"]}},)j" +
         R"j({"name":"delete_task","description":"Delete a task (soft-delete — removed from the project, reversible).","inputSchema":{"type":"object","properties":{)j" + pid + "," + tid + R"j(},"required":["projectId","taskId"]}},)j" +
         R"j({"name":"create_folder","description":"Create a folder, optionally nested under a parent folder.","inputSchema":{"type":"object","properties":{"name":{"type":"string","description":"Folder name"},"parentId":{"type":"string","nullable":true,"description":"Parent folder id, or null for root"}},"required":["name"]}},)j" +
         R"j({"name":"move_project","description":"Move a project into a folder (or to the root with folderId = null).","inputSchema":{"type":"object","properties":{)j" + pid + R"j(,"folderId":{"type":"string","nullable":true,"description":"Destination folder id, or null for root"}},"required":["projectId"]}})j" +
         "]";
}

TEST(CatalogTest, TheTextIsExactlyTheThirteenToolsInOrderAsCompactJson) {
  EXPECT_EQ(catalogText(), expectedCatalog());
  // Member order survives a parse: the adapter reads it with an ordered parser too.
  EXPECT_EQ(Json::parse(catalogText()).dump(), catalogText());
}

TEST(CatalogTest, EveryToolHasARoutineAndLookupIsByExactName) {
  ASSERT_EQ(toolDefinitions().size(), 13u);
  for (const ToolDefinition& tool : toolDefinitions()) {
    SCOPED_TRACE(tool.name);
    EXPECT_NE(findRoutine(tool.name), nullptr);
    EXPECT_EQ(findTool(tool.name), &tool);
  }
  for (const char* near : {"List_projects", "list_projects ", "", "listProjects"}) {
    EXPECT_EQ(findTool(near), nullptr) << near;
  }
}

}  // namespace
}  // namespace velmora::ai
