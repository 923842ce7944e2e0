/*
 * Checks the export of a project to Markdown at two levels: first exportProjectMarkdown() and
 * markdownFileName() called directly on tables of cases, then the same export through the command
 * registry, as JSON in and JSON out. The projects are built in memory by projectWith(), and the
 * registry finds them through a callback the test supplies.
 */
#include "app/documents/markdown_export.h"

#include <gtest/gtest.h>

#include "app/core/command_registry.h"
#include "app/documents/document_commands.h"
#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

// The name and content given to newTextProject() are replaced, but its id stays, and the command
// test looks the project up by it.
store::Project projectWith(std::string name, Json content) {
  store::Project project = store::newTextProject("x", 0);
  project.name = std::move(name);
  project.content = std::move(content);
  return project;
}

TEST(ExportProjectMarkdown, TitleLineAndBody) {
  struct Case {
    const char* name;
    store::Project project;
    std::string text;
  };
  // Trimming serves the comparison alone: " Plan " matches the heading "Plan ", yet the title line
  // keeps the blanks, hence "#  Plan " with two spaces in front. An empty body still adds its line
  // feed after the blank line, so those texts end in three.
  const Case cases[] = {
      {"only the title heading and an empty paragraph", projectWith("Plan", doc({h(1, {t("Plan")}), p()})),
       "# Plan\n\n\n"},
      {"heading repeating the trimmed name is left out",
       projectWith(" Plan ", doc({h(1, {t("Plan ")}), p({t("body")})})), "#  Plan \n\nbody\n"},
      {"a different heading stays", projectWith("Plan", doc({h(1, {t("Other")}), p({t("body")})})),
       "# Plan\n\n# Other\n\nbody\n"},
      {"only the first block is compared", projectWith("Plan", doc({p({t("a")}), h(1, {t("Plan")})})),
       "# Plan\n\na\n\n# Plan\n"},
      {"empty name", projectWith("", doc({h(1, {t("x")})})), "# Untitled\n\n# x\n"},
      {"missing content", projectWith("P", Json()), "# P\n\n\n"},
      {"tasks export as plain text",
       projectWith("P", doc({p({t("Do it", {task("t", "m")})})})), "# P\n\nDo it\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(exportProjectMarkdown(c.project).text, c.text) << c.name;
}

TEST(ExportProjectMarkdown, FileNameRule) {
  struct Case {
    std::string name;
    std::string file;
  };
  // A run of forbidden characters gives one dash: the seven between c and d become a single "-".
  // The limit of 100 leaves out the extension.
  const Case cases[] = {
      {"Plan", "Plan.md"},
      {"a/b\\c:*?\"<>|d", "a-b-c-d"".md"},
      {"a / b", "a - b.md"},
      {"  many   spaces\there ", "many spaces here.md"},
      {"???", "-.md"},
      {"   ", "project.md"},
      {"", "project.md"},
      {std::string(150, 'x'), std::string(100, 'x') + ".md"},
  };
  for (const Case& c : cases) EXPECT_EQ(markdownFileName(c.name), c.file) << c.name;
}

TEST(DocumentCommands, MarkdownForThePage) {
  core::CommandRegistry registry;
  store::Project project = projectWith("My: plan", doc({h(1, {t("My: plan")}), p({t("x")})}));
  DocumentCommandContext context;
  // Captures by reference, so project has to outlive the invoke() calls below.
  context.findProject = [&](const std::string& id) -> std::optional<store::Project> {
    if (id == project.id) return project;
    return std::nullopt;
  };
  registerDocumentCommands(registry, context);
  // Just findProject is set in the context, and the command for storing images must then be
  // absent.
  EXPECT_FALSE(registry.has("storeImage"));

  auto exported = registry.invoke("exportProjectMarkdown", Json{{"id", project.id}});
  ASSERT_TRUE(exported.ok) << exported.error;
  EXPECT_EQ(exported.result, (Json{{"text", "# My: plan\n\nx\n"}, {"fileName", "My- plan.md"}}));
  EXPECT_FALSE(registry.invoke("exportProjectMarkdown", Json{{"id", "nope"}}).ok);

  // The three counted elements are the heading, the list and the paragraph holding the image as
  // literal text.
  auto html = registry.invoke("markdownToPmHtml", Json{{"text", "# a\n\n- [x] b\n\n![c](d.png)"}});
  ASSERT_TRUE(html.ok) << html.error;
  EXPECT_EQ(html.result["count"], 3);
  EXPECT_EQ(html.result["html"],
            "<h1>a</h1>\n<ul data-type=\"taskList\">\n<li data-type=\"taskItem\" data-checked=\"true\"> b</li>\n</ul>\n"
            "<p>![c](d.png)</p>\n");
}

}  // namespace
}  // namespace velmora::documents
