// The document cache on its own: budget, least-recently-used order, pins.
#include <gtest/gtest.h>

#include <sstream>

#include "app/store/document_cache.h"

namespace velmora::store {
namespace {

ProjectDocuments docs(const std::string& text) { return ProjectDocuments{Json{{"text", text}}, {}}; }

// Each case is a script over a cache of budget 30 whose entries weigh 10:
// "put X", "get X" (touch), "pin X", "unpin X", then the ids that must
// remain, most recently used first.
TEST(DocumentCache, KeepsTheBudgetDropsTheLeastRecentlyUsedAndNeverAPinnedEntry) {
  struct Case {
    const char* script;
    std::vector<std::string> remaining;
  };
  const Case cases[] = {
      {"put a put b put c", {"c", "b", "a"}},
      {"put a put b put c put d", {"d", "c", "b"}},
      {"put a put b put c get a put d", {"d", "a", "c"}},
      {"put a pin a put b put c put d put e", {"e", "d", "a"}},
      {"put a pin a pin a unpin a put b put c put d", {"d", "c", "a"}},
      {"put a pin a unpin a put b put c put d", {"d", "c", "b"}},
      {"put a pin a put b pin b put c pin c put d", {"d", "c", "b", "a"}},  // over budget: all pinned
      {"put a put a put a", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    DocumentCache cache(30);
    std::istringstream in(c.script);
    for (std::string op, id; in >> op >> id;) {
      if (op == "put") cache.put(id, docs(id), 10);
      if (op == "get") {
        ASSERT_NE(cache.find(id), nullptr);
      }
      if (op == "pin") cache.pin(id);
      if (op == "unpin") cache.unpin(id);
    }
    std::vector<std::string> ids;
    cache.forEach([&](const std::string& id, bool) { ids.push_back(id); });
    EXPECT_EQ(ids, c.remaining);
    EXPECT_EQ(cache.bytes(), 10 * c.remaining.size());
  }
}

TEST(DocumentCache, AnEntryGrownInPlaceIsWeighedAgainAndTheOneJustUsedStays) {
  DocumentCache cache(100);
  cache.put("a", docs("a"), 40);
  cache.put("b", docs("b"), 40);
  cache.resized("b", 90);  // b alone is over the budget; a goes, b stays
  EXPECT_FALSE(cache.contains("a"));
  EXPECT_TRUE(cache.contains("b"));
  EXPECT_EQ(cache.bytes(), 90u);
  cache.setBudget(0);
  EXPECT_EQ(cache.size(), 0u);
  cache.put("c", docs("c"), 5);  // never dropped by its own put
  EXPECT_EQ(cache.find("c")->content, Json({{"text", "c"}}));
  cache.erase("c");
  EXPECT_EQ(cache.find("c"), nullptr);
  EXPECT_EQ(cache.bytes(), 0u);
}

TEST(DocumentCache, SizesGrowWithTheDocument) {
  Json small = {{"type", "doc"}};
  Json big = {{"type", "doc"}, {"content", Json::array()}};
  for (int i = 0; i < 100; ++i) big["content"].push_back({{"type", "text"}, {"text", std::string(100, 'x')}});
  EXPECT_LT(approximateJsonBytes(small), 40u);
  EXPECT_GT(approximateJsonBytes(big), 10'000u);
  EXPECT_LT(approximateJsonBytes(big), 2 * big.dump().size());
  EXPECT_EQ(approximateBytes(ProjectDocuments{big, Json(small)}), approximateJsonBytes(big) + approximateJsonBytes(small));
}

}  // namespace
}  // namespace velmora::store
