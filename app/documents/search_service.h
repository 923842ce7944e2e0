// The live search: an index kept for the current store state, rebuilt only
// when that state moves, and the `search` command over it.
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

  // The index for the current records.
  const SearchIndex& index();
  SearchResult search(std::string_view query, int limit = kDefaultSearchLimit);
  // Forces a rebuild on the next search (for providers without a revision
  // that know a change happened).
  void invalidate() { built_ = false; }

 private:
  SearchRecordsProvider records_;
  SearchLocaleProvider locale_;
  SearchIndex index_;
  bool built_ = false;
  std::optional<uint64_t> revision_;
};

// Adds `search` {query: string, limit?: integer >= 0 or null (6)} -> the
// groups as in toJson(SearchResult). Returns the service the command uses, so
// other readers (the assistant's tool, the canvas chooser) share its index.
std::shared_ptr<SearchService> registerSearchCommands(core::CommandRegistry& registry,
                                                      SearchRecordsProvider records,
                                                      SearchLocaleProvider locale = {});

}  // namespace velmora::documents
