// The executor's steps before a routine runs, and the outcome's text.
#include <gtest/gtest.h>

#include "tests/ai/tools_fixture.h"

namespace velmora::ai::testing {
namespace {

// The table covers finding the tool by exact name, taking null arguments as an empty object,
// refusing an array, validating the fields and looking up records. The create_task case breaks two
// rules at once, a bad status and an unknown project; only the status is reported, which shows
// that validation runs first.
TEST_F(ToolsTest, OutcomesOfEveryStepAreCompactJsonTexts) {
  const struct {
    const char* label;
    const char* tool;
    Json args;
    std::string text;
  } cases[] = {
      {"unknown tool", "frobnicate", Json::object(), R"({"ok":false,"error":"unknown tool: frobnicate"})"},
      {"names are exact", "List_Projects", Json::object(), R"({"ok":false,"error":"unknown tool: List_Projects"})"},
      {"null arguments count as {}", "list_projects", nullptr, R"({"ok":true,"result":[]})"},
      {"null arguments and a required field", "get_project", nullptr,
       R"({"ok":false,"error":"missing required field: projectId"})"},
      {"arguments as an array", "get_project", Json::array({"p"}),
       R"({"ok":false,"error":"arguments must be an object"})"},
      {"validation before lookups", "create_task", {{"projectId", "nope"}, {"text", "t"}, {"status", "finished"}},
       R"({"ok":false,"error":"field status must be one of: not_started, in_progress, done"})"},
      {"validation passes, lookup fails", "get_project", {{"projectId", "nope"}},
       R"({"ok":false,"error":"project not found: nope"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(executor_.execute(c.tool, c.args).text(), c.text);
  }
}

TEST_F(ToolsTest, TextsThatAreNotValidUtf8AreWrittenWithReplacements) {
  // The byte ff cannot occur in UTF-8, and a strict JSON dump would throw on it.
  const std::string id = store().addProject("bad \xff name");
  std::string text = executor_.execute("list_projects", nullptr).text();
  // The bytes ef bf bd encode the replacement character U+FFFD; the text around it is kept.
  EXPECT_NE(text.find("bad \xef\xbf\xbd name"), std::string::npos) << text;
  EXPECT_NE(text.find(id), std::string::npos);
}

}  // namespace
}  // namespace velmora::ai::testing
