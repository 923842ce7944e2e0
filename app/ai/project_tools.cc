// The project, folder and search tools.
#include <set>

#include "app/ai/tool_lookup.h"
#include "app/ai/tool_outcome.h"
#include "app/ai/tool_results.h"
#include "app/ai/tool_routines.h"
#include "app/documents/markdown_reader.h"
#include "app/documents/markdown_writer.h"
#include "app/documents/search_service.h"

namespace velmora::ai {

Json listProjects(ToolContext& context, const Json&) {
  Json out = Json::array();
  // Keeps the store's order; a store without projects gives an empty array, not an error.
  for (const store::Project& p : context.store.state().projects) out.push_back(projectSummary(p));
  return out;
}

Json getProject(ToolContext& context, const Json& args) {
  const store::Project& p = lookupProject(context.store, stringArg(args, "projectId"));
  Json out = Json::object();
  out["project"] = projectSummary(p);
  // A document that cannot be read fails the whole call; the summary built above is not returned
  // alone.
  const Json* content = context.store.contentOf(p.id);
  if (!content) throw ToolError("failed to read the project's document");
  out["markdown"] = documents::documentToMarkdown(*content);
  return out;
}

Json searchTool(ToolContext& context, const Json& args) {
  return documents::searchHitsForTool(context.search.search(stringArg(args, "query"), documents::kDefaultSearchLimit));
}

// Adds the project and its document in one store call, without a folder, and moves it in a second
// step. An unknown folder therefore ends in an error although the project exists by then, so a
// caller that simply repeats the call gets a second project.
Json createProject(ToolContext& context, const Json& args) {
  const std::string name = stringArg(args, "name");
  const std::optional<std::string> markdown = optionalStringArg(args, "markdown");
  // Absent, null and empty markdown all lead to a document made from the name. Other markdown is
  // converted as it stands, without the name.
  Json document = markdown && !markdown->empty() ? documents::markdownToDocument(*markdown) : store::titledDocument(name);
  std::vector<store::ContentItem> items;
  items.push_back({name, std::move(document)});
  std::optional<std::string> id = context.store.addProjectsWithContent(std::move(items), std::nullopt);
  if (!id) throw ToolError("failed to create project");

  // The folder is checked only now: a wrong one leaves the project at the root.
  if (std::optional<std::string> folderId = optionalStringArg(args, "folderId")) {
    if (!isLiveFolder(context.store, *folderId)) throw ToolError("folder not found: " + *folderId);
    context.store.moveProjectToFolder(*id, *folderId);
  }
  // Looked up again after the possible move, so the summary shows the folder the project ended in.
  return projectSummary(lookupProject(context.store, *id));
}

Json updateProjectContent(ToolContext& context, const Json& args) {
  // Copies the id, because the lookup returns a reference into the store, which the calls below
  // change. The other routines here that change a project do the same.
  const std::string id = lookupProject(context.store, stringArg(args, "projectId")).id;
  context.store.updateProjectContent(id, documents::markdownToDocument(stringArg(args, "markdown")));
  // Must follow the update: the editor reloads what the store holds at that moment.
  refreshOpenEditor(context.store, id);
  return projectSummary(lookupProject(context.store, id));
}

Json renameProject(ToolContext& context, const Json& args) {
  const std::string id = lookupProject(context.store, stringArg(args, "projectId")).id;
  context.store.renameProject(id, stringArg(args, "name"));
  return projectSummary(lookupProject(context.store, id));
}

Json deleteProject(ToolContext& context, const Json& args) {
  // The lookup turns an unknown id into an error before anything is deleted, and the copied id
  // outlives the record for the receipt.
  const std::string id = lookupProject(context.store, stringArg(args, "projectId")).id;
  context.store.deleteProject(id);
  return deletionReceipt(id);
}

Json moveProject(ToolContext& context, const Json& args) {
  const std::string id = lookupProject(context.store, stringArg(args, "projectId")).id;
  std::optional<std::string> folderId = optionalStringArg(args, "folderId");  // absent counts as null
  // Checked before the move, unlike in createProject, so an unknown folder leaves the project
  // where it was. Without a folder id there is nothing to check, and the empty optional is passed
  // on.
  if (folderId && !isLiveFolder(context.store, *folderId)) throw ToolError("folder not found: " + *folderId);
  context.store.moveProjectToFolder(id, folderId);
  return projectSummary(lookupProject(context.store, id));
}

// Finds the new folder by comparing ids before and after the call: with {a, b} before and {a, b,
// c} after, c is returned. The ids must be collected before addFolder runs. If no new id appears,
// the call ends in the error below.
Json createFolder(ToolContext& context, const Json& args) {
  std::set<std::string> before;
  for (const store::Folder& f : context.store.state().folders) before.insert(f.id);
  context.store.addFolder(stringArg(args, "name"), optionalStringArg(args, "parentId"));
  for (const store::Folder& f : context.store.state().folders) {
    if (!before.count(f.id)) return folderResult(f);
  }
  throw ToolError("failed to create folder");
}

}  // namespace velmora::ai
