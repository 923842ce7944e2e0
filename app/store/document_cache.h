// DocumentCache: the project documents and boards the core holds in memory,
// bounded in bytes, least recently used dropped first.
//
// The store's project records carry no document: a document is parsed on
// first use and kept here until the budget pushes it out. An entry that is
// pinned is never dropped: the store pins a document while a write of it is
// pending (debounced) or queued on the writer thread, so that the database
// is only ever read for a document whose latest version is already stored
// (a read can never overtake a write the store started).
//
// Sizes are estimates (the stored text's length for a document read from
// the database, approximateJsonBytes for one the store changed); the budget
// may be exceeded by pinned entries and by the one entry just used.
//
// Thread: the core loop only.
#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/core/json.h"
#include "app/records/project.h"

namespace velmora::store {

inline constexpr size_t kDefaultDocumentCacheBytes = size_t{64} << 20;

// Roughly the bytes of `value`'s compact JSON text; linear in its size.
size_t approximateJsonBytes(const Json& value);
size_t approximateBytes(const ProjectDocuments& docs);

class DocumentCache {
 public:
  explicit DocumentCache(size_t budgetBytes = kDefaultDocumentCacheBytes) : budget_(budgetBytes) {}

  // The entry, marked most recently used; nullptr when not cached.
  ProjectDocuments* find(std::string_view id);
  bool contains(std::string_view id) const { return index_.count(std::string(id)) > 0; }
  // Puts (replacing, pins kept) and marks most recently used, then drops
  // unpinned entries, least recently used first, while over budget. The
  // entry just put is never dropped by this call.
  ProjectDocuments& put(const std::string& id, ProjectDocuments docs, size_t bytes);
  // Re-estimates the entry's size after the caller changed it in place.
  void resized(std::string_view id, size_t bytes);

  // Pins nest. REQUIRES for pin: the entry is cached. unpin of an entry that
  // is gone or unpinned does nothing.
  void pin(std::string_view id);
  void unpin(std::string_view id);
  bool pinned(std::string_view id) const;

  // fn(id, pinned) for every entry, most recently used first. fn must not
  // change the cache.
  void forEach(const std::function<void(const std::string& id, bool pinned)>& fn) const;

  void erase(std::string_view id);
  void clear();

  size_t bytes() const { return bytes_; }
  size_t size() const { return index_.size(); }
  size_t budget() const { return budget_; }
  void setBudget(size_t bytes);

 private:
  struct Entry {
    std::string id;
    ProjectDocuments docs;
    size_t bytes = 0;
    int pins = 0;
  };
  using List = std::list<Entry>;  // front: most recently used

  void trim(const Entry* keep);

  size_t budget_;
  size_t bytes_ = 0;
  List lru_;
  std::unordered_map<std::string, List::iterator> index_;
};

}  // namespace velmora::store
