// The project, folder and search tools on a real store.
#include <gtest/gtest.h>

#include "app/documents/markdown_reader.h"
#include "tests/ai/tools_fixture.h"

namespace velmora::ai::testing {
namespace {

using store::testing::findIn;

TEST_F(ToolsTest, CreateProjectWithoutMarkdownGetsAHeadingAndAnEmptyParagraphAndBecomesTheOpenProject) {
  Json created = ok("create_project", {{"name", "Launch"}, {"markdown", ""}});
  const std::string id = created["id"];
  // Comparing the dumped text pins the member order as well as the values. An empty markdown
  // counts as none, so the body is the titled document.
  EXPECT_EQ(created.dump(), Json({{"id", id},
                                  {"name", "Launch"},
                                  {"folderId", nullptr},
                                  {"kind", "text"},
                                  {"taskCount", 0},
                                  {"createdAt", store::testing::kT0},
                                  {"updatedAt", store::testing::kT0}})
                                .dump());
  EXPECT_EQ(doc(id), store::titledDocument("Launch"));
  EXPECT_EQ(state().settings.activeProjectId, id);
  EXPECT_EQ(ok("list_projects"), Json::array({created}));

  // Looks at the harness's stored data too, so a change made just in memory would fail.
  store::LoadedData stored = harness_.stored();
  const store::Project* row = findIn(stored.projects, id);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->content, store::titledDocument("Launch"));
}

TEST_F(ToolsTest, CreateProjectFromMarkdownAndReadItBack) {
  const std::string markdown = "# Plan\n\nShip the **beta**.\n\n- one\n- two\n";
  // A blank name becomes the default one; the heading in the markdown is not used as a name.
  Json created = ok("create_project", {{"name", "  "}, {"markdown", markdown}});
  EXPECT_EQ(created["name"], "Untitled Project");
  EXPECT_EQ(doc(created["id"]), documents::markdownToDocument(markdown));

  Json got = ok("get_project", {{"projectId", created["id"]}});
  EXPECT_EQ(got["project"], created);
  // Markdown to document and back has to give the same bytes, down to the final newline.
  EXPECT_EQ(got["markdown"], markdown);
}

TEST_F(ToolsTest, CreateProjectPlacesItInALiveFolderAndAWrongFolderLeavesItAtTheRoot) {
  Json folder = ok("create_folder", {{"name", "Work"}, {"parentId", nullptr}});
  Json placed = ok("create_project", {{"name", "A"}, {"folderId", folder["id"]}});
  EXPECT_EQ(placed["folderId"], folder["id"]);

  // The project exists even though the call reports an error: B stays, at the root and open.
  EXPECT_EQ(error("create_project", {{"name", "B"}, {"folderId", "nope"}}), "folder not found: nope");
  const store::Project& b = state().projects.back();
  EXPECT_EQ(b.name, "B");
  EXPECT_EQ(b.folderId, std::nullopt);
  EXPECT_EQ(state().settings.activeProjectId, b.id);

  // A folder in the trash is as good as none.
  store().deleteFolder(folder["id"], store::FolderDeleteMode::kDetach);
  EXPECT_EQ(error("create_project", {{"name", "C"}, {"folderId", folder["id"]}}),
            "folder not found: " + folder["id"].get<std::string>());
}

TEST_F(ToolsTest, UpdateProjectContentReplacesTheDocumentAndRefreshesOnlyTheOpenEditor) {
  const std::string open = ok("create_project", {{"name", "Open"}})["id"];
  const std::string other = store().addProject("Other");
  // Set explicitly, so the test does not depend on which project adding Other left open.
  store().setActiveProject(open);
  // Serves as the sign of an editor refresh: it must stay put for the other project and go up by
  // exactly one for the open one.
  const int64_t tick = state().remoteSyncTick;

  ok("update_project_content", {{"projectId", other}, {"markdown", "just text"}});
  EXPECT_EQ(doc(other), documents::markdownToDocument("just text"));
  EXPECT_EQ(state().remoteSyncTick, tick);

  Json summary = ok("update_project_content", {{"projectId", open}, {"markdown", "# New"}});
  EXPECT_EQ(summary["id"], open);
  EXPECT_EQ(doc(open), documents::markdownToDocument("# New"));
  EXPECT_EQ(state().remoteSyncTick, tick + 1);
}

TEST_F(ToolsTest, RenameDeleteAndMove) {
  const std::string id = ok("create_project", {{"name", "Draft"}})["id"];
  const std::string folder = ok("create_folder", {{"name", "Archive"}})["id"];

  EXPECT_EQ(ok("rename_project", {{"projectId", id}, {"name", "  Final  "}})["name"], "Final");
  // A name of spaces is not an error; the project keeps the old one.
  EXPECT_EQ(ok("rename_project", {{"projectId", id}, {"name", "   "}})["name"], "Final");

  EXPECT_EQ(ok("move_project", {{"projectId", id}, {"folderId", folder}})["folderId"], folder);
  // Each move to the root starts from the folder, otherwise an absent or null folderId that did
  // nothing would pass too.
  EXPECT_EQ(ok("move_project", {{"projectId", id}})["folderId"], nullptr);  // absent: the root
  EXPECT_EQ(ok("move_project", {{"projectId", id}, {"folderId", folder}})["folderId"], folder);
  EXPECT_EQ(ok("move_project", {{"projectId", id}, {"folderId", nullptr}})["folderId"], nullptr);
  EXPECT_EQ(error("move_project", {{"projectId", id}, {"folderId", "ghost"}}), "folder not found: ghost");
  EXPECT_EQ(project(id)->folderId, std::nullopt);

  EXPECT_EQ(ok("delete_project", {{"projectId", id}}).dump(), Json({{"id", id}, {"deleted", true}}).dump());
  EXPECT_EQ(project(id), nullptr);
  // Deleting takes the project out of the live list but keeps it findable in the trash.
  EXPECT_NE(store().findTrashedProject(id), nullptr);
  EXPECT_EQ(ok("list_projects"), Json::array());
  // Trashed projects are invisible to every tool.
  for (const char* tool : {"get_project", "delete_project", "list_tasks", "rename_project", "move_project"}) {
    SCOPED_TRACE(tool);
    // One argument set serves all five tools: rename_project requires name, and without it would
    // stop at validation before the lookup. The others do not refuse the extra member.
    EXPECT_EQ(error(tool, {{"projectId", id}, {"name", "x"}}), "project not found: " + id);
  }
}

TEST_F(ToolsTest, CreateFolderNamesBlankFoldersAndNestsUnderAParent) {
  Json root = ok("create_folder", {{"name", " "}});
  // The id is taken from the answer itself, so this checks the other members and the order of all
  // three.
  EXPECT_EQ(root.dump(), Json({{"id", root["id"]}, {"name", "Untitled Folder"}, {"parentId", nullptr}}).dump());
  Json child = ok("create_folder", {{"name", "Inner"}, {"parentId", root["id"]}});
  EXPECT_EQ(child["parentId"], root["id"]);
  ASSERT_EQ(harness_.stored().folders.size(), 2u);
}

TEST_F(ToolsTest, SearchFlattensTheGroupsAndLeavesOutMembersAHitDoesNotHave) {
  // Orbit appears in the project name and the heading but not in the paragraph, so the first
  // search must give no text hit.
  const std::string id = ok("create_project", {{"name", "Orbit plan"}, {"markdown", "# Orbit burn\n\nfuel notes"}})["id"];
  ok("create_task", {{"projectId", id}, {"text", "Check orbit fuel"}});
  ok("create_folder", {{"name", "Orbit folder"}});

  Json hits = ok("search", {{"query", "orbit"}});
  std::vector<std::string> kinds;
  for (const Json& hit : hits) kinds.push_back(hit["kind"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"project", "heading", "task", "folder"}));
  // The whole text is compared, so a subtitle or taskId written as null would fail.
  EXPECT_EQ(hits[0].dump(), Json({{"kind", "project"}, {"title", "Orbit plan"}, {"projectId", id}}).dump());
  EXPECT_EQ(hits[2]["subtitle"], "Orbit plan");
  EXPECT_TRUE(hits[2].contains("taskId"));
  EXPECT_FALSE(hits[3].contains("projectId"));

  // The task contains fuel but not notes, which leaves the paragraph as the one hit.
  Json text = ok("search", {{"query", "fuel notes"}});
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0]["kind"], "text");
  // A blank query is no error; it gives an empty list.
  EXPECT_EQ(ok("search", {{"query", "   "}}), Json::array());
}

}  // namespace
}  // namespace velmora::ai::testing
