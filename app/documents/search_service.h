// The live search: one small index per project plus one for the folders,
// searched together in the store's order, and the `search` command over them.
// A change rebuilds only the indexes of the projects it touched (noteChange);
// warmUp builds the missing ones a slice at a time, so that the first search
// after start finds them ready and no single step holds the core loop long.
//
// Core thread only (the provider reads the store). Not thread-safe.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "app/core/command_registry.h"
#include "app/documents/search_index.h"

namespace velmora::documents {

// What the index is built from. The spans must stay valid until the provider
// is called again (the store's own lists, read on the core thread).
struct SearchRecords {
  std::span<const store::Project> projects;  // the store's order
  std::span<const store::Folder> folders;
  // Moves whenever a project, task or folder changes; the index is rebuilt
  // only then. Without one the index is rebuilt on every search.
  std::optional<uint64_t> revision;
  // Each project's document; empty: the record's own `content`.
  ContentReader contentOf;
};

using SearchRecordsProvider = std::function<SearchRecords()>;
// The ICU locale id whose collation breaks ties between labels ("en", "ru").
using SearchLocaleProvider = std::function<std::string()>;

class SearchService {
 public:
  // REQUIRES: `records` is callable. `locale` may be empty (root collation).
  explicit SearchService(SearchRecordsProvider records, SearchLocaleProvider locale = {});

  SearchResult search(std::string_view query, int limit = kDefaultSearchLimit);
  // What one store change touched, in the form of its "store:changed"
  // payload: the projects it names (records, task lists, documents) are
  // indexed again on next use; a snapshot or a folder change does the same
  // for everything or for the folders. A revision that moves with no change
  // noted since the last search rebuilds everything.
  void noteChange(const Json& delta);
  // Indexes projects that have no index yet, for about `budgetMs`
  // (0: at least one). True when every live project is indexed.
  bool warmUp(int budgetMs);
  // Forces a rebuild on the next search (for providers without a revision
  // that know a change happened).
  void invalidate() { forgetAll(); }
  // Entries indexed so far, over every project and the folders.
  size_t entryCount() const;

 private:
  // Applies the changes noted (or the revision's move) to the indexes.
  const SearchRecords& refresh();
  const SearchIndex& projectIndex(const store::Project& project);
  void forgetAll();

  SearchRecordsProvider records_;
  SearchLocaleProvider locale_;
  SearchRecords current_;
  std::unordered_map<std::string, SearchIndex> projects_;
  SearchIndex folders_;
  bool foldersBuilt_ = false;
  std::unordered_set<std::string> dirty_;
  bool noted_ = false;
  std::optional<uint64_t> revision_;
  // The warm-up's position in the project list, valid while the list is
  // unchanged since `warmedRevision_`.
  size_t warmCursor_ = 0;
  std::optional<uint64_t> warmedRevision_;
};

// Adds `search` {query: string, limit?: integer >= 0 or null (6)} -> the
// groups as in toJson(SearchResult). Returns the service the command uses, so
// other readers (the assistant's tool, the canvas chooser) share its index.
std::shared_ptr<SearchService> registerSearchCommands(core::CommandRegistry& registry, SearchRecordsProvider records,
                                                      SearchLocaleProvider locale = {});

}  // namespace velmora::documents
