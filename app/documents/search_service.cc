/*
 * Keeps one search index for each live project it has met and one for the folders, and answers
 * queries over them together. noteChange only records what a change touched; refresh, which search
 * and warmUp both call first, fetches the records, drops stale project indexes and rebuilds the
 * folder index if needed. projectIndex then builds missing project indexes on demand, so a change
 * is paid for by the next reader.
 */
#include "app/documents/search_service.h"

#include <chrono>
#include <utility>
#include <vector>

namespace velmora::documents {

SearchService::SearchService(SearchRecordsProvider records, SearchLocaleProvider locale)
    : records_(std::move(records)), locale_(std::move(locale)) {}

// Leaves folders_ itself in place: with foldersBuilt_ false, the next refresh overwrites it. The
// pending ids can go too, since no project index is left for them to invalidate.
void SearchService::forgetAll() {
  projects_.clear();
  warmCursor_ = 0;
  foldersBuilt_ = false;
  dirty_.clear();
}

void SearchService::noteChange(const Json& delta) {
  if (!delta.is_object()) return;
  // Set even when the delta names no project, which tells refresh that the coming revision move is
  // accounted for. A delta therefore has to name everything that changed, or old indexes stay in
  // use.
  noted_ = true;
  if (delta.contains("replacedAll")) {
    forgetAll();
    return;
  }
  auto noteIds = [this](const Json* ids) {
    if (!ids || !ids->is_array()) return;
    for (const Json& id : *ids) {
      if (id.is_string()) dirty_.insert(id.get<std::string>());
    }
  };
  for (const char* list : {"projects", "trashedProjects"}) {
    auto it = delta.find(list);
    if (it == delta.end() || !it->is_object()) continue;
    noteIds(it->contains("remove") ? &(*it)["remove"] : nullptr);
    if (auto up = it->find("upsert"); up != it->end() && up->is_array()) {
      for (const Json& record : *up) {
        if (record.is_object() && record.contains("id") && record["id"].is_string()) {
          dirty_.insert(record["id"].get<std::string>());
        }
      }
    }
  }
  if (auto tasks = delta.find("tasks"); tasks != delta.end() && tasks->is_object()) {
    for (const auto& [projectId, list] : tasks->items()) dirty_.insert(projectId);
  }
  if (auto content = delta.find("contentChanged"); content != delta.end()) noteIds(&*content);
  if (delta.contains("folders") || delta.contains("trashedFolders")) foldersBuilt_ = false;
}

const SearchRecords& SearchService::refresh() {
  current_ = records_();
  if (!current_.revision) {
    forgetAll();
  } else if (current_.revision != revision_) {
    // After a noted change, dirty_ and foldersBuilt_ already say what is stale. A move from
    // revision 7 to 8 with nothing noted could mean anything, so everything goes.
    if (!noted_) forgetAll();
    revision_ = current_.revision;
  }
  noted_ = false;
  // Any change may insert or move a project before the warm-up's position.
  if (current_.revision != warmedRevision_ || !dirty_.empty()) warmCursor_ = 0;
  warmedRevision_ = current_.revision;
  for (const std::string& id : dirty_) projects_.erase(id);
  dirty_.clear();
  if (!foldersBuilt_) {
    folders_ = buildSearchIndex({}, current_.folders);
    foldersBuilt_ = true;
  }
  return current_;
}

const SearchIndex& SearchService::projectIndex(const store::Project& project) {
  auto it = projects_.find(project.id);
  if (it == projects_.end()) {
    // Reads through current_.contentOf, so refresh has to run before this.
    it = projects_.emplace(project.id, buildSearchIndex({&project, 1}, {}, current_.contentOf)).first;
  }
  return it->second;
}

SearchResult SearchService::search(std::string_view query, int limit) {
  const SearchRecords& records = refresh();
  // The pointers stay good while projectIndex adds entries, because unordered_map does not move
  // its elements when it rehashes.
  std::vector<const SearchIndex*> parts;
  parts.reserve(records.projects.size() + 1);
  for (const store::Project& p : records.projects) {
    if (p.isLive()) parts.push_back(&projectIndex(p));
  }
  parts.push_back(&folders_);
  return searchIndexes(parts, query, limit, locale_ ? locale_() : std::string());
}

bool SearchService::warmUp(int budgetMs) {
  const SearchRecords& records = refresh();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  bool builtOne = false;
  // Resumes where the last slice stopped: looking every project up again on
  // each slice made warming a large library quadratic.
  for (; warmCursor_ < records.projects.size(); ++warmCursor_) {
    const store::Project& p = records.projects[warmCursor_];
    if (!p.isLive() || projects_.count(p.id)) continue;
    // The deadline is tested only before a second or later build, so each call makes progress.
    // With budget 0, three unindexed projects and a steady revision, two calls build one each and
    // return false; the third builds the last and returns true.
    if (builtOne && std::chrono::steady_clock::now() >= until) return false;
    projectIndex(p);
    builtOne = true;
  }
  return true;
}

size_t SearchService::entryCount() const {
  size_t n = folders_.size();
  for (const auto& [id, index] : projects_) n += index.size();
  return n;
}

std::shared_ptr<SearchService> registerSearchCommands(core::CommandRegistry& registry, SearchRecordsProvider records,
                                                      SearchLocaleProvider locale) {
  auto service = std::make_shared<SearchService>(std::move(records), std::move(locale));
  registry.add({
      .name = "search",
      .args = {{"query", core::ArgType::kString},
               {"limit", core::ArgType::kInteger, /*required=*/false, /*nullable=*/true}},
      .perform = [service](const Json& args) -> Json {
        int limit = kDefaultSearchLimit;
        if (auto it = args.find("limit"); it != args.end() && !it->is_null()) {
          const double requested = it->get<double>();
          if (requested < 0) throw core::CommandError("limit must not be negative");
          // Clamped before the cast, since converting a double outside int's range is undefined:
          // 5000000000 becomes 1000000.
          limit = requested > 1000000 ? 1000000 : static_cast<int>(requested);
        }
        return toJson(service->search(args.at("query").get_ref<const std::string&>(), limit));
      },
  });
  return service;
}

}  // namespace velmora::documents
