/*
 * Finds an embedded file by path, decompresses it and pairs it with a content type taken from its
 * extension. Nothing is cached: each successful lookup decompresses the entry again.
 */
#include "src/lib/embedded_files.h"

#include <brotli/decode.h>

#include <iostream>

namespace velmora::assets {

namespace {

// The buffer is allocated from rawSize, so that must be no smaller than the decompressed data. The
// decoder takes size as the room available and sets it to the bytes written, which is what the
// final resize uses.
std::string decompress(const EmbeddedEntry& e) {
  std::string out(e.rawSize, '\0');
  size_t size = e.rawSize;
  if (BrotliDecoderDecompress(e.size, reinterpret_cast<const uint8_t*>(e.data), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_DECODER_RESULT_SUCCESS) {
    std::cerr << "[assets] corrupt entry " << e.path << std::endl;
    return {};
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string contentTypeFor(std::string_view path) {
  struct Type {
    std::string_view ext, type;
  };
  static constexpr Type kTypes[] = {
      {".html", "text/html; charset=utf-8"},  {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},           {".svg", "image/svg+xml"},
      {".png", "image/png"},                   {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                 {".ico", "image/x-icon"},
      {".webp", "image/webp"},                 {".woff2", "font/woff2"},
      {".woff", "font/woff"},                  {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},   {".map", "application/json"},
      {".wasm", "application/wasm"},
  };
  for (const auto& t : kTypes) {
    // The leading dot is part of the match, so "a.mjs" does not end in ".js". Case matters:
    // "A.PNG" falls through to the default type.
    if (path.size() >= t.ext.size() && path.substr(path.size() - t.ext.size()) == t.ext) return std::string(t.type);
  }
  return "application/octet-stream";
}

std::optional<Asset> findAsset(std::string_view path) {
  for (size_t i = 0; i < kEntryCount; ++i) {
    if (path == kEntries[i].path) return Asset{kEntries[i].path, decompress(kEntries[i]), contentTypeFor(path)};
  }
  return std::nullopt;
}

Asset assetOrIndex(std::string_view path) {
  // The fallback ignores the extension: a missing "/app.js" comes back as "/index.html" with the
  // HTML type.
  if (auto found = findAsset(path)) return *found;
  std::cerr << "[assets] asset not found: " << path << ", serving /index.html" << std::endl;
  auto index = findAsset("/index.html");
  return index ? *index : Asset{"/index.html", "", "text/html; charset=utf-8"};
}

}  // namespace velmora::assets
