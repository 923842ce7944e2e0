/*
 * Checks the table of files built into the program: lookup by path, the fallback to the index
 * page, the decompressed size and the content type. The expectations come from the kEntries table
 * itself, apart from /index.html, which has to be present.
 */
#include "src/lib/embedded_files.h"

#include <gtest/gtest.h>

namespace velmora::assets {
namespace {

TEST(EmbeddedFiles, ServesTheIndexByExactPathAndForUnknownPaths) {
  auto index = findAsset("/index.html");
  ASSERT_TRUE(index.has_value());
  EXPECT_NE(index->body.find("<html"), std::string::npos);
  EXPECT_EQ(index->contentType, "text/html; charset=utf-8");

  // Lookup is by exact path: no prefix, case or trailing-slash matching.
  EXPECT_FALSE(findAsset("/index.htm").has_value());
  EXPECT_FALSE(findAsset("/INDEX.html").has_value());
  EXPECT_FALSE(findAsset("index.html").has_value());

  // A path without an entry gives the index page under the index's own path, not under the
  // requested one.
  Asset deep = assetOrIndex("/project/abc/task/def");
  EXPECT_EQ(deep.path, "/index.html");
  EXPECT_EQ(deep.body, index->body);
}

TEST(EmbeddedFiles, EveryEntryDecompressesToItsRecordedSize) {
  // With an empty table the loop below would pass without checking a single entry.
  ASSERT_GT(kEntryCount, 0u);
  for (size_t i = 0; i < kEntryCount; ++i) {
    auto asset = findAsset(kEntries[i].path);
    ASSERT_TRUE(asset.has_value()) << kEntries[i].path;
    EXPECT_EQ(asset->body.size(), kEntries[i].rawSize) << kEntries[i].path;
  }
}

TEST(EmbeddedFiles, ContentTypeFromTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/favicon.svg", "image/svg+xml"},
      {"/assets/inter-latin.woff2", "font/woff2"},
      {"/icons/32x32.png", "image/png"},
      {"/noextension", "application/octet-stream"},
      {"/archive.js.gz", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(contentTypeFor(path), type) << path;
}

}  // namespace
}  // namespace velmora::assets
