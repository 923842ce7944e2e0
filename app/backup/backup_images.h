// Pictures in backup files. In the database a picture lives once in the
// images table and documents and boards point at it by reference
// ("velmora-image://" + hash); in a backup file it travels inline as its data
// URL, so the file stands alone.
//
// Documents: every `image` node's `attrs.src`. Canvas boards: every node of
// type `image` keeps its picture in `data.ref`; a backup carries the data URL
// there in place of the reference. A reader that knows nothing of boards
// still stores the board as it is, and this program turns the data URL back
// into a reference when it imports the file.
//
// The walks keep their own stack: a stored tree of any depth is safe.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/core/json.h"

namespace velmora::store {

inline constexpr std::string_view kImageScheme = "velmora-image://";

// The data URL stored for a hash, or nullopt when there is none.
using ImageLookup = std::function<std::optional<std::string>(const std::string& hash)>;

// Replaces each reference that `lookup` resolves by its data URL; leaves the
// others. Returns the number of pictures inlined.
size_t inlineDocumentImages(Json& document, const ImageLookup& lookup);
size_t inlineCanvasImages(Json& board, const ImageLookup& lookup);

// The image rows an import collects, each hash once, in the order met.
class ImageRowCollector {
 public:
  explicit ImageRowCollector(int64_t createdAt) : createdAt_(createdAt) {}
  // The reference for `dataUrl`; its row is collected the first time.
  std::string add(const std::string& dataUrl);
  std::vector<Json>& rows() { return rows_; }

 private:
  int64_t createdAt_;
  std::unordered_map<std::string, bool> seen_;
  std::vector<Json> rows_;
};

// Replaces each inline picture ("data:" …) by its reference, collecting rows.
void extractDocumentImages(Json& document, ImageRowCollector& images);
void extractCanvasImages(Json& board, ImageRowCollector& images);

// Lowercase hex SHA-256 of the data URL's UTF-8 bytes: the picture's hash.
std::string imageHashOf(std::string_view dataUrl);

}  // namespace velmora::store
