// The UI build, carried inside the executable (generated at build time by
// embed/embed_assets.cc). Entries are Brotli-compressed and looked up by
// exact path. Read-only; thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::assets {

struct EmbeddedEntry {
  const char* path;  // absolute, e.g. "/index.html"
  const char* data;  // Brotli-compressed bytes
  size_t size;
  size_t rawSize;
};

extern const EmbeddedEntry kEntries[];
extern const size_t kEntryCount;

struct Asset {
  std::string path;  // the entry actually served
  std::string body;
  std::string contentType;
};

// The entry at exactly `path`, decompressed.
std::optional<Asset> findAsset(std::string_view path);

// The entry at `path`, or "/index.html" when there is none (logged), so that
// any deep path of the single-page application loads the page.
Asset assetOrIndex(std::string_view path);

std::string contentTypeFor(std::string_view path);

}  // namespace velmora::assets
