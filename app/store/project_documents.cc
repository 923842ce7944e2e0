// Reading project documents through the store.
#include "app/store/project_store.h"

namespace velmora::store {

Result<const ProjectDocuments*> ProjectStore::documents(std::string_view projectId) {
  const Project* p = findProject(projectId);
  if (!p) p = findTrashedProject(projectId);
  if (!p) return static_cast<const ProjectDocuments*>(nullptr);
  // The records still hold their documents here; the cache only hands them out.
  ProjectDocuments docs{p->content, p->canvas};
  const size_t bytes = approximateBytes(docs);
  return &documentCache_.put(p->id, std::move(docs), bytes);
}

const Json* ProjectStore::contentOf(std::string_view projectId) {
  auto docs = documents(projectId);
  if (!docs.ok()) {
    log("[store] reading the document of " + std::string(projectId) + " failed: " + docs.message());
    return nullptr;
  }
  return docs.value() ? &docs.value()->content : nullptr;
}

bool ProjectStore::withContent(std::string_view projectId, const std::function<void(const Json&)>& fn) {
  const Json* content = contentOf(projectId);
  if (!content) return false;
  fn(*content);
  return true;
}

}  // namespace velmora::store
