// The catalogue text the bridge serves: every byte is part of the contract.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/ai/tool_catalog.h"
#include "app/ai/tool_table.h"
#include "app/ai/tool_validation.h"

namespace velmora::ai {
namespace {

// Written out by hand from the catalogue table, not generated.
constexpr const char* kPid = R"j("projectId":{"type":"string","description":"Project id"})j";
constexpr const char* kTid = R"j("taskId":{"type":"string","description":"Task id"})j";
constexpr const char* kStatus =
    R"j("status":{"type":"string","enum":["not_started","in_progress","done"],"description":"Task status"})j";
constexpr const char* kPriority =
    R"j("priority":{"type":"string","enum":["low","medium","high"],"description":"Task priority"})j";
// The text holds a closing parenthesis right before a quote, which would end a plain raw string
// early; the j delimiter prevents that.
constexpr const char* kDue =
    R"j("dueDate":{"type":"string","nullable":true,"description":"Due date (ISO-8601, or null to clear)"})j";

// Builds the expected text from literals and the shared property fragments. Nothing adds spaces
// between them, so each comma has to be written in place. In the raw literals the backslashes
// around done stay, as JSON escapes.
std::string expectedCatalog() {
  const std::string pid = kPid, tid = kTid, status = kStatus, priority = kPriority, due = kDue;
  // Starting from a std::string makes each + append; two plain literals cannot be added.
  return std::string("[") +
         R"j({"name":"list_projects","description":"List all projects (id, name, folder, kind, task count). Use this first to discover project ids.","inputSchema":{"type":"object","properties":{}}},)j" +
         R"j({"name":"get_project","description":"Get one project with its full body content rendered as markdown.","inputSchema":{"type":"object","properties":{)j" +
         pid + R"j(},"required":["projectId"]}},)j" +
         R"j({"name":"search","description":"Full-text search across project names, headings, task text and bodies. Returns matching entities.","inputSchema":{"type":"object","properties":{"query":{"type":"string","description":"Search query"}},"required":["query"]}},)j" +
         R"j({"name":"create_project","description":"Create a new project. Optionally seed its body from markdown and place it in a folder.","inputSchema":{"type":"object","properties":{"name":{"type":"string","description":"Project name"},"markdown":{"type":"string","description":"Initial body content as markdown"},"folderId":{"type":"string","nullable":true,"description":"Parent folder id, or null for root"}},"required":["name"]}},)j" +
         R"j({"name":"update_project_content","description":"Replace a project's entire body with new markdown content.","inputSchema":{"type":"object","properties":{)j" +
         pid +
         R"j(,"markdown":{"type":"string","description":"New body content as markdown"}},"required":["projectId","markdown"]}},)j" +
         R"j({"name":"rename_project","description":"Rename a project.","inputSchema":{"type":"object","properties":{)j" +
         pid + R"j(,"name":{"type":"string","description":"New project name"}},"required":["projectId","name"]}},)j" +
         R"j({"name":"delete_project","description":"Move a project to the Trash (soft-delete, reversible by the user).","inputSchema":{"type":"object","properties":{)j" +
         pid + R"j(},"required":["projectId"]}},)j" +
         R"j({"name":"list_tasks","description":"List tasks, optionally filtered to a single project.","inputSchema":{"type":"object","properties":{"projectId":{"type":"string","description":"Filter to one project (optional)"}}}},)j" +
         R"j({"name":"create_task","description":"Create a standalone task in a project (status, priority and dueDate optional).","inputSchema":{"type":"object","properties":{)j" +
         pid + R"j(,"text":{"type":"string","description":"Task text"},)j" + status + "," + priority + "," + due +
         R"j(},"required":["projectId","text"]}},)j" +
         R"j({"name":"update_task","description":"Update a task's text, status, priority or dueDate. Setting status to \"done\" stamps completion.","inputSchema":{"type":"object","properties":{)j" +
         pid + "," + tid + R"j(,"text":{"type":"string","description":"New task text"},)j" + status + "," + priority +
         "," + due + R"j(},"required":["projectId","taskId"]}},)j" +
         R"j({"name":"delete_task","description":"Delete a task (soft-delete — removed from the project, reversible).","inputSchema":{"type":"object","properties":{)j" +
         pid + "," + tid + R"j(},"required":["projectId","taskId"]}},)j" +
         R"j({"name":"create_folder","description":"Create a folder, optionally nested under a parent folder.","inputSchema":{"type":"object","properties":{"name":{"type":"string","description":"Folder name"},"parentId":{"type":"string","nullable":true,"description":"Parent folder id, or null for root"}},"required":["name"]}},)j" +
         R"j({"name":"move_project","description":"Move a project into a folder (or to the root with folderId = null).","inputSchema":{"type":"object","properties":{)j" +
         pid +
         R"j(,"folderId":{"type":"string","nullable":true,"description":"Destination folder id, or null for root"}},"required":["projectId"]}})j" +
         "]";
}

// Comparing strings instead of parsed values makes spacing, member order and the unescaped dash in
// the delete_task description count too.
TEST(CatalogTest, TheTextIsExactlyTheThirteenToolsInOrderAsCompactJson) {
  EXPECT_EQ(catalogText(), expectedCatalog());
  // Member order survives a parse: the adapter reads it with an ordered parser too.
  EXPECT_EQ(Json::parse(catalogText()).dump(), catalogText());
}

TEST(CatalogTest, EveryRowHasARoutineAndLookupIsByExactName) {
  ASSERT_EQ(tools().size(), 13u);
  for (const Tool& tool : tools()) {
    SCOPED_TRACE(tool.name);
    EXPECT_NE(tool.routine, nullptr);
    // Comparing addresses shows that the lookup returns the table's own row, which is why the loop
    // takes references. It also rules out a shared name: of two rows called the same, at least one
    // would not get its own address back.
    EXPECT_EQ(findTool(tool.name), &tool);
  }
  // Near misses by capitals, a trailing space, emptiness and camel case; none may be trimmed or
  // folded into a match.
  for (const char* near : {"List_projects", "list_projects ", "", "listProjects"}) {
    EXPECT_EQ(findTool(near), nullptr) << near;
  }
}

// The executor's rows, written out as the catalogue describes, give the
// served text byte for byte: the bridge, the adapter and the executor list
// the same tools.
TEST(CatalogTest, TheTextIsWrittenFromTheToolTable) {
  Json derived = Json::array();
  for (const Tool& tool : tools()) {
    // Members are dumped in the order they are added, so these assignments have to follow the
    // served text: name, description, inputSchema.
    Json entry = Json::object();
    entry["name"] = tool.name;
    entry["description"] = tool.description;
    entry["inputSchema"] = inputSchema(tool.args);
    derived.push_back(std::move(entry));
  }
  EXPECT_EQ(derived.dump(), expectedCatalog());
  EXPECT_EQ(derived.dump(), catalogText());
}

// The served catalogue and the argument check both come from the tool's row.
// Read back from the text the bridge serves, each tool is its row, and for
// every property the check refuses exactly what the schema rules out.
TEST(CatalogTest, TheCheckEnforcesWhatTheServedSchemaSays) {
  const Json catalog = Json::parse(catalogText());
  // Stops here on a mismatch, as the loop uses one index for both lists.
  ASSERT_EQ(catalog.size(), tools().size());
  for (size_t i = 0; i < catalog.size(); ++i) {
    const Tool& tool = tools()[i];
    const Json& schema = catalog[i]["inputSchema"];
    SCOPED_TRACE(tool.name);
    EXPECT_EQ(catalog[i]["name"], tool.name);
    EXPECT_EQ(catalog[i]["description"], tool.description);

    std::vector<std::string> missing;
    Json valid = Json::object();
    // list_projects and list_tasks have no required member, so the default empty array makes the
    // loop do nothing for them.
    for (const Json& name : schema.value("required", Json::array())) {
      missing.push_back("missing required field: " + name.get<std::string>());
      const Json& property = schema["properties"][name.get<std::string>()];
      // Builds the smallest accepted arguments: the first enum value where there is an enum,
      // otherwise x. An id of x passes because the check is given the arguments alone and no
      // store.
      valid[name.get<std::string>()] = property.contains("enum") ? property["enum"][0] : Json("x");
    }
    // All missing fields are reported at once, in schema order: update_task gives one message for
    // projectId, then one for taskId.
    EXPECT_EQ(validateToolArgs(tool.args, Json::object()), missing);
    EXPECT_EQ(validateToolArgs(tool.args, valid), std::vector<std::string>{});

    // Equal counts rule out a table argument that the schema leaves out; the loop below covers
    // only the properties it finds.
    ASSERT_EQ(schema["properties"].size(), tool.args.size());
    for (const auto& [name, property] : schema["properties"].items()) {
      SCOPED_TRACE(name);
      const bool required = valid.contains(name);
      // Sets one field in a copy of the valid arguments and returns the messages as one text,
      // empty when accepted. Because the rest is valid, a message can be traced to the field under
      // test.
      auto check = [&](Json v) {
        Json args = valid;
        args[name] = std::move(v);
        return joinMessages(validateToolArgs(tool.args, args));
      };
      EXPECT_EQ(check(7), "field " + name + " must be a string");
      // Null breaks up to two rules, reported in this order. For projectId, required and not
      // nullable, both messages come; for status, optional and not nullable, just the second; for
      // dueDate, optional and nullable, none, so null is accepted.
      std::vector<std::string> forNull;
      if (required) forNull.push_back("missing required field: " + name);
      if (!property.value("nullable", false)) forNull.push_back("field " + name + " must not be null");
      EXPECT_EQ(check(nullptr), joinMessages(forNull));
      // Collects the choices while trying each one. For priority it ends as low, medium, high, the
      // list the refusal below must quote; without an enum it stays empty.
      std::string oneOf;
      for (const Json& value : property.value("enum", Json::array())) {
        oneOf += (oneOf.empty() ? "" : ", ") + value.get<std::string>();
        EXPECT_EQ(check(value), "");
      }
      // A property without an enum accepts zzz like other strings; status refuses it and names its
      // three values in order.
      EXPECT_EQ(check("zzz"), oneOf.empty() ? "" : "field " + name + " must be one of: " + oneOf);
    }
  }
}

}  // namespace
}  // namespace velmora::ai
