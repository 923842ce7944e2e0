/*
 * Swaps pictures in documents and boards between stored references and inline data URLs. Two walks
 * find the picture slots and a small function per direction rewrites them, so inlining and
 * extracting visit the same places. A slot with another type or prefix is left as it is. On
 * extraction, ImageRowCollector names each picture by its hash and keeps one row for repeated
 * ones.
 */
#include "app/backup/backup_images.h"

#include <openssl/evp.h>

#include "app/core/utf8.h"

namespace velmora::store {

namespace {

bool startsWith(const Json& value, std::string_view prefix) {
  if (!value.is_string()) return false;
  const std::string& s = value.get_ref<const std::string&>();
  return s.size() >= prefix.size() && std::string_view(s).substr(0, prefix.size()) == prefix;
}

bool isImageNode(const Json& node) {
  auto type = node.find("type");
  return type != node.end() && type->is_string() && type->get_ref<const std::string&>() == "image";
}

// The picture slot of each document image node: attrs.src. Nodes are
// reached through `content` lists only, as the document model nests them.
template <typename Fn>
void forEachDocumentImageSrc(Json& document, Fn fn) {
  // These pointers into the tree stay valid during the walk because the callbacks replace only the
  // src value, and no content list grows or shrinks.
  std::vector<Json*> stack{&document};
  while (!stack.empty()) {
    Json* node = stack.back();
    stack.pop_back();
    if (!node->is_object()) continue;
    if (isImageNode(*node)) {
      auto attrs = node->find("attrs");
      if (attrs != node->end() && attrs->is_object()) {
        auto src = attrs->find("src");
        if (src != attrs->end()) fn(*src);
      }
    }
    auto content = node->find("content");
    if (content == node->end() || !content->is_array()) continue;
    // Pushed in reverse so that the first child is popped first: for children a, b the stack holds
    // b, a. Pictures are thus met in reading order, which sets the order of the collected rows.
    for (auto it = content->rbegin(); it != content->rend(); ++it) stack.push_back(&*it);
  }
}

// The picture slot of each board image node: data.ref.
template <typename Fn>
void forEachCanvasImageRef(Json& board, Fn fn) {
  if (!board.is_object()) return;
  auto nodes = board.find("nodes");
  if (nodes == board.end() || !nodes->is_array()) return;
  for (Json& node : *nodes) {
    if (!node.is_object() || !isImageNode(node)) continue;
    auto data = node.find("data");
    if (data == node.end() || !data->is_object()) continue;
    auto ref = data->find("ref");
    if (ref != data->end()) fn(*ref);
  }
}

size_t inlineSlot(Json& slot, const ImageLookup& lookup) {
  if (!startsWith(slot, kImageScheme)) return 0;
  auto dataUrl = lookup(slot.get_ref<const std::string&>().substr(kImageScheme.size()));
  if (!dataUrl) return 0;
  slot = std::move(*dataUrl);
  return 1;
}

// The new reference no longer starts with "data:", so a second run over the same tree changes
// nothing.
void extractSlot(Json& slot, ImageRowCollector& images) {
  if (startsWith(slot, "data:")) slot = images.add(slot.get_ref<const std::string&>());
}

}  // namespace

size_t inlineDocumentImages(Json& document, const ImageLookup& lookup) {
  size_t n = 0;
  forEachDocumentImageSrc(document, [&](Json& src) { n += inlineSlot(src, lookup); });
  return n;
}

size_t inlineCanvasImages(Json& board, const ImageLookup& lookup) {
  size_t n = 0;
  forEachCanvasImageRef(board, [&](Json& ref) { n += inlineSlot(ref, lookup); });
  return n;
}

void extractDocumentImages(Json& document, ImageRowCollector& images) {
  forEachDocumentImageSrc(document, [&](Json& src) { extractSlot(src, images); });
}

void extractCanvasImages(Json& board, ImageRowCollector& images) {
  forEachCanvasImageRef(board, [&](Json& ref) { extractSlot(ref, images); });
}

std::string ImageRowCollector::add(const std::string& dataUrl) {
  std::string hash = imageHashOf(dataUrl);
  // The hash covers the whole data URL, so the same image bytes under another media type make a
  // second row.
  if (seen_.emplace(hash, true).second) {
    rows_.push_back(Json{{"hash", hash},
                         {"data", dataUrl},
                         {"size", core::utf8::utf16Length(dataUrl)},  // characters, as the page counts them
                         {"createdAt", createdAt_}});
  }
  return std::string(kImageScheme) + hash;
}

std::string imageHashOf(std::string_view dataUrl) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(dataUrl.data(), dataUrl.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 175 splits into 10 and 15 and is written "af". The 32 bytes of SHA-256
    // make 64 digits.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

}  // namespace velmora::store
