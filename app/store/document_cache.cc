/*
 * Holds documents in a list ordered by last use, with a hash map from id to list node for lookup.
 * Lookups and inserts move the entry to the front, and bytes_ follows the sum of the recorded
 * sizes through each change. When that sum passes the budget, trim removes entries from the back,
 * passing over pinned ones.
 */
#include "app/store/document_cache.h"

#include <vector>

namespace velmora::store {

// For example {"a":1} counts 2 for the braces, 1 + 4 for the key and its punctuation, and 8 for
// the number: 15. Escapes in strings are not counted.
size_t approximateJsonBytes(const Json& root) {
  // Iterative: documents nest deeply enough (lists in lists) that recursion
  // depth is not worth the risk.
  size_t total = 0;
  std::vector<const Json*> stack{&root};
  while (!stack.empty()) {
    const Json* v = stack.back();
    stack.pop_back();
    switch (v->type()) {
      case Json::value_t::object:
        total += 2;
        for (auto it = v->begin(); it != v->end(); ++it) {
          total += it.key().size() + 4;
          stack.push_back(&it.value());
        }
        break;
      case Json::value_t::array:
        total += 2;
        for (const Json& child : *v) {
          total += 1;
          stack.push_back(&child);
        }
        break;
      case Json::value_t::string:
        total += v->get_ref<const std::string&>().size() + 2;
        break;
      default:
        total += 8;
        break;
    }
  }
  return total;
}

size_t approximateBytes(const ProjectDocuments& docs) {
  return approximateJsonBytes(docs.content) + (docs.canvas.hasValue() ? approximateJsonBytes(*docs.canvas) : 0);
}

ProjectDocuments* DocumentCache::find(std::string_view id) {
  auto it = index_.find(std::string(id));
  if (it == index_.end()) return nullptr;
  // splice relinks the node without invalidating iterators, so index_ stays correct.
  lru_.splice(lru_.begin(), lru_, it->second);
  return &it->second->docs;
}

ProjectDocuments& DocumentCache::put(const std::string& id, ProjectDocuments docs, size_t bytes) {
  auto it = index_.find(id);
  if (it != index_.end()) {
    Entry& e = *it->second;
    // The pin count is left alone, so a write still in flight keeps the replaced entry in memory.
    bytes_ -= e.bytes;
    e.docs = std::move(docs);
    e.bytes = bytes;
    bytes_ += bytes;
    lru_.splice(lru_.begin(), lru_, it->second);
  } else {
    lru_.push_front(Entry{id, std::move(docs), bytes, 0});
    index_.emplace(id, lru_.begin());
    bytes_ += bytes;
  }
  Entry& front = lru_.front();
  trim(&front);
  return front.docs;
}

void DocumentCache::resized(std::string_view id, size_t bytes) {
  auto it = index_.find(std::string(id));
  if (it == index_.end()) return;
  bytes_ = bytes_ - it->second->bytes + bytes;
  it->second->bytes = bytes;
  trim(&*it->second);
}

void DocumentCache::pin(std::string_view id) {
  auto it = index_.find(std::string(id));
  if (it != index_.end()) ++it->second->pins;
}

void DocumentCache::unpin(std::string_view id) {
  auto it = index_.find(std::string(id));
  if (it != index_.end() && it->second->pins > 0) --it->second->pins;
}

bool DocumentCache::pinned(std::string_view id) const {
  auto it = index_.find(std::string(id));
  return it != index_.end() && it->second->pins > 0;
}

void DocumentCache::forEach(const std::function<void(const std::string&, bool)>& fn) const {
  for (const Entry& e : lru_) fn(e.id, e.pins > 0);
}

void DocumentCache::erase(std::string_view id) {
  auto it = index_.find(std::string(id));
  if (it == index_.end()) return;
  bytes_ -= it->second->bytes;
  lru_.erase(it->second);
  index_.erase(it);
}

void DocumentCache::clear() {
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

void DocumentCache::setBudget(size_t bytes) {
  budget_ = bytes;
  trim(nullptr);
}

// Walks from the back. With a budget of 100 and A 60, B 50 pinned, C 30 from front to back, C goes
// (110 left), B is skipped and A goes (50 left); if A were keep, the total would stay at 110.
void DocumentCache::trim(const Entry* keep) {
  auto it = lru_.end();
  while (bytes_ > budget_ && it != lru_.begin()) {
    --it;
    if (it->pins > 0 || &*it == keep) continue;
    bytes_ -= it->bytes;
    index_.erase(it->id);
    // erase returns the node behind the removed one, so the next step back reaches the one in
    // front of it.
    it = lru_.erase(it);
  }
}

}  // namespace velmora::store
