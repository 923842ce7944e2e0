// Argument validation against the tools' arguments: messages and their order.
#include <gtest/gtest.h>

#include "app/ai/tool_table.h"
#include "app/ai/tool_validation.h"

namespace velmora::ai {
namespace {

// Runs validateToolArgs with the argument schemas from the tool table and compares the joined
// messages as one string, which pins their wording, number and order. Each Case names a tool and
// gives its arguments as JSON text. Input that is not an object is tested apart, because it ends
// validation with a single message before any field is looked at.
struct Case {
  const char* tool;
  const char* args;      // JSON text
  const char* expected;  // joined messages; "" when valid
};

// Missing required fields are reported first, then faults of the members present, in the schema's
// order and not the input's. Status 5, text null and priority urgent show it: projectId and text
// are missing, then come text, status and priority. A null in a required field gives two messages,
// as missing and as null.
TEST(ValidationTest, MessagesFollowTheSchemaInOrder) {
  const Case cases[] = {
      {"get_project", "{}", "missing required field: projectId"},
      {"get_project", R"({"projectId":"p"})", ""},
      {"get_project", R"({"projectId":null})", "missing required field: projectId; field projectId must not be null"},
      {"get_project", R"({"projectId":7})", "field projectId must be a string"},
      {"get_project", R"({"projectId":""})", ""},  // present, so not missing
      {"create_task", R"({"projectId":"p","text":"t","status":"finished"})",
       "field status must be one of: not_started, in_progress, done"},
      {"create_task", R"({"projectId":"p","text":"t","priority":3})", "field priority must be a string"},
      {"create_task", R"({"projectId":"p","text":"t","priority":""})",
       "field priority must be one of: low, medium, high"},
      {"create_task", R"({"projectId":"p","text":"t","dueDate":null})", ""},
      {"create_task", R"({"projectId":"p","text":"t","dueDate":20260314})", "field dueDate must be a string"},
      {"create_task", R"({"status":5,"text":null,"priority":"urgent"})",
       "missing required field: projectId; missing required field: text; field text must not be null; "
       "field status must be a string; field priority must be one of: low, medium, high"},
      {"create_task", R"({"projectId":"p","text":"t","status":null})", "field status must not be null"},
      {"create_project", R"({"name":"n","folderId":null,"markdown":"# x"})", ""},
      {"create_project", R"({"name":"n","markdown":null})", "field markdown must not be null"},
      {"create_project", R"({"name":["n"]})", "field name must be a string"},
      {"list_tasks", "{}", ""},
      {"list_projects", R"({"anything":[1,2],"else":null})", ""},  // unlisted members are ignored
      {"move_project", R"({"projectId":"p","folderId":false})", "field folderId must be a string"},
      {"update_task", R"({"projectId":"p"})", "missing required field: taskId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.args);
    const Tool* tool = findTool(c.tool);
    // Stops the test on an unknown tool name, because the next statement dereferences the pointer.
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(joinMessages(validateToolArgs(tool->args, Json::parse(c.args))), c.expected);
  }
}

TEST(ValidationTest, ArgumentsThatAreNotAnObjectGiveOneMessageOnly) {
  const Tool* tool = findTool("create_task");
  // The array holding "projectId" shows that an element is not taken for a member of that name.
  // None of these inputs adds a message about missing fields.
  for (const char* args : {R"(["projectId"])", "[]", R"("text")", "0", "true", "null"}) {
    SCOPED_TRACE(args);
    EXPECT_EQ(validateToolArgs(tool->args, Json::parse(args)), std::vector<std::string>{"arguments must be an object"});
  }
}

}  // namespace
}  // namespace velmora::ai
