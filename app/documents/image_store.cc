/*
 * Keeps pictures by content hash behind a memory cache and swaps picture data for references in
 * document trees. Storing fills the cache first and then writes the row; loading tries the cache,
 * then a read in flight, then a new read. Both finish in callbacks that use the store, so it must
 * still exist when they run. The two document functions work on a copy through forEachImage and
 * never touch storage; the extracting one can also fill a store's cache.
 */
#include "app/documents/image_store.h"

#include <iostream>
#include <memory>
#include <set>
#include <utility>

#include "app/documents/document_model.h"
#include "app/documents/image_ref.h"
#include "app/documents/text_util.h"

namespace velmora::documents {

namespace {

// Calls `fn` on every image node of the tree, in document order.
template <typename Fn>
void forEachImage(Json& node, Fn& fn) {
  if (!node.is_object()) return;
  if (nodeType(node) == "image") {
    fn(node);
    // An image is treated as a leaf, so its own content is not searched.
    return;
  }
  auto it = node.find("content");
  if (it == node.end() || !it->is_array()) return;
  for (Json& child : *it) forEachImage(child, fn);
}

void setSrc(Json& image, std::string src) {
  // An image without usable attributes gets the full default set first, not just a src.
  if (!image.contains("attrs") || !image["attrs"].is_object()) image["attrs"] = defaultNodeAttrs("image");
  image["attrs"]["src"] = std::move(src);
}

}  // namespace

Json ImageRow::toJson() const {
  return Json{{"hash", hash}, {"data", data}, {"size", size}, {"createdAt", createdAt}};
}

ImageRow makeImageRow(const std::string& dataUrl, int64_t nowMs) {
  int64_t units = 0;
  // decodeAt moves `pos` past one character. Those above U+FFFF take two UTF-16 units, so "a"
  // followed by an emoji such as U+1F600 counts 3.
  for (size_t pos = 0; pos < dataUrl.size();) units += text::decodeAt(dataUrl, pos) > 0xFFFF ? 2 : 1;
  return ImageRow{imageHash(dataUrl), dataUrl, units, nowMs};
}

ImageStore::ImageStore(ImageStorage& storage, const core::Clock& clock, Log log)
    : storage_(storage), clock_(clock), log_(std::move(log)) {
  if (!log_) log_ = [](const std::string& line) { std::cerr << line << '\n'; };
}

std::string ImageStore::storeImage(const std::string& dataUrl, StoreDone done) {
  ImageRow row = makeImageRow(dataUrl, clock_.nowMs());
  std::string hash = row.hash;
  // Must come before the put: its callback may run before the call returns, and caching afterwards
  // would bring back an entry that a failed write had just erased.
  resolved_[hash] = dataUrl;
  storage_.putImageIfAbsent(row, [this, hash, at = row.createdAt, done = std::move(done)](Result<bool> written) {
    if (!written.ok()) {
      // Not kept: a picture shown from the cache would be gone after a restart.
      resolved_.erase(hash);
      if (done) done(Result<std::string>::Error(written.message()));
      return;
    }
    // Only a newly written row is recorded, so storing a picture that the table already has adds
    // no outbox entry.
    if (written.value()) storage_.enqueueImageUpsert(hash, at);
    if (done) done(hash);
  });
  return hash;
}

void ImageStore::loadImage(const std::string& hash, LoadDone done) {
  if (auto cached = getCachedImage(hash)) {
    done(std::move(cached));
    return;
  }
  auto waiting = loading_.find(hash);
  if (waiting != loading_.end()) {
    waiting->second.push_back(std::move(done));
    return;
  }
  // The waiter is queued before the read starts, since the read may complete inside getImage.
  // Queued later, it would miss the answer and leave an entry that blocks further reads of this
  // hash.
  loading_[hash].push_back(std::move(done));
  storage_.getImage(hash, [this, hash](Result<std::optional<ImageRow>> read) {
    std::optional<std::string> value;
    if (!read.ok()) {
      log_("[imageStore] loadImage(" + hash + ") failed: " + read.message());
    } else if (read.value()) {
      value = read.value()->data;
      resolved_[hash] = *value;
    }
    // Forget the read before answering, so a waiter that asks again starts afresh.
    std::vector<LoadDone> waiters = std::move(loading_[hash]);
    loading_.erase(hash);
    // Waiters are answered in the order they asked. A missing row or failed read is not cached, so
    // the next request reads again.
    for (LoadDone& waiter : waiters) waiter(value);
  });
}

std::optional<std::string> ImageStore::getCachedImage(const std::string& hash) const {
  auto it = resolved_.find(hash);
  if (it == resolved_.end()) return std::nullopt;
  return it->second;
}

void ImageStore::remember(const std::string& hash, const std::string& dataUrl) { resolved_[hash] = dataUrl; }

Json inlineImages(const Json& doc, const std::unordered_map<std::string, std::string>& dataByHash) {
  Json out = doc;
  auto visit = [&](Json& image) {
    auto hash = hashFromImageRef(nodeAttr(image, "src"));
    if (!hash) return;
    auto it = dataByHash.find(*hash);
    // A reference whose hash is not in the map stays as it is.
    if (it != dataByHash.end()) setSrc(image, it->second);
  };
  forEachImage(out, visit);
  return out;
}

ExtractResult extractInlineImages(const Json& doc, int64_t nowMs, ImageStore* cache) {
  ExtractResult result{doc, {}};
  std::set<std::string> seen;
  auto visit = [&](Json& image) {
    const Json& src = nodeAttr(image, "src");
    if (!src.is_string() || !src.get_ref<const std::string&>().starts_with("data:")) return;
    ImageRow row = makeImageRow(src.get<std::string>(), nowMs);
    if (cache != nullptr) cache->remember(row.hash, row.data);
    std::string ref = imageRefFromHash(row.hash);
    // The reference was built above because the row is moved away here. A picture used three times
    // gives one row and three references.
    if (seen.insert(row.hash).second) result.rows.push_back(std::move(row));
    setSrc(image, std::move(ref));
  };
  forEachImage(result.document, visit);
  return result;
}

}  // namespace velmora::documents
