// Project documents: read on first use, held in a bounded cache, pinned
// while a write of them is pending or in flight.
#include "app/store/project_store.h"

namespace velmora::store {

Result<const ProjectDocuments*> ProjectStore::documents(std::string_view projectId) {
  using R = Result<const ProjectDocuments*>;
  if (ProjectDocuments* cached = documentCache_.find(projectId)) return static_cast<const ProjectDocuments*>(cached);
  const Project* p = findProject(projectId);
  if (!p) p = findTrashedProject(projectId);
  if (!p) return static_cast<const ProjectDocuments*>(nullptr);
  // Not cached means not pinned: no write of it is pending or in flight, so
  // the committed row is the latest.
  auto read = db_.readProjectDocuments(projectId);
  if (!read.ok()) return read.status();
  if (!read.value()) return R::Error("project " + std::string(projectId) + " has no stored row");
  ++documentReads_;
  const size_t bytes = approximateBytes(*read.value());
  return static_cast<const ProjectDocuments*>(&documentCache_.put(p->id, std::move(*read.value()), bytes));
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

ProjectDocuments* ProjectStore::documentsForChange(const std::string& id) {
  auto docs = documents(id);
  if (docs.ok() && docs.value()) return documentCache_.find(id);
  if (docs.ok()) return nullptr;  // no such project
  // The change is kept (and written) even when the stored row is unreadable.
  log("[store] reading the document of " + id + " failed: " + docs.message());
  return &holdDocuments(id, ProjectDocuments{emptyDocument(), {}});
}

ProjectDocuments& ProjectStore::holdDocuments(const std::string& id, ProjectDocuments docs) {
  const size_t bytes = approximateBytes(docs);
  return documentCache_.put(id, std::move(docs), bytes);
}

void ProjectStore::documentsResized(const std::string& id) {
  if (ProjectDocuments* docs = documentCache_.find(id)) documentCache_.resized(id, approximateBytes(*docs));
}

Done ProjectStore::pinUntilWritten(const std::string& id) {
  documentCache_.pin(id);
  std::weak_ptr<ProjectStore*> weak = self_;
  const uint64_t generation = dataGeneration_;
  return [weak, id, generation](const Status& status) {
    auto alive = weak.lock();
    // A failed write keeps the pin: memory holds the only copy of the change.
    if (!alive || !*alive || !status.ok() || (*alive)->dataGeneration_ != generation) return;
    (*alive)->documentCache_.unpin(id);
  };
}

void ProjectStore::adoptProject(const Project& project, std::vector<Project>& list) {
  Project record = project;
  holdDocuments(record.id, record.takeDocuments());
  list.push_back(std::move(record));
}

void ProjectStore::forgetDocuments(const std::string& id) { documentCache_.erase(id); }

}  // namespace velmora::store
