// Documents held on demand: hydration parses none, the cache drops them and
// reads them back unchanged, and no read ever sees less than the store wrote.
#include <sstream>

#include "tests/store/store_test_support.h"

namespace velmora::store {
namespace {

using testing::docOf;
using testing::findIn;
using testing::StoreHarness;
using testing::TempDir;

class StoreDocumentsTest : public ::testing::Test {
 protected:
  TempDir dir;
  StoreHarness h{dir.path()};
  void SetUp() override { h.hydrate(); }
};

TEST_F(StoreDocumentsTest, HydrationParsesNoDocumentAndTheFirstUseReadsOne) {
  std::vector<std::string> ids;
  for (int i = 0; i < 5; ++i) {
    ids.push_back(h.store().addProject("P" + std::to_string(i)));
    h.store().updateProjectContent(ids.back(), docOf({{"text " + std::to_string(i)}}));
  }
  const std::string board = h.store().addProject("Board", ProjectKind::kCanvas);
  h.restart();

  EXPECT_EQ(h.store().documentCache().size(), 0u);
  EXPECT_EQ(h.store().documentReads(), 0u);
  for (const Project& p : h.state().projects) {
    EXPECT_TRUE(p.content.is_null()) << p.id;
    EXPECT_TRUE(p.canvas.isAbsent()) << p.id;
  }
  EXPECT_EQ(h.content(ids[3]), docOf({{"text 3"}}));
  EXPECT_EQ(h.store().documentReads(), 1u);
  EXPECT_EQ(h.content(ids[3]), docOf({{"text 3"}}));
  EXPECT_EQ(h.store().documentReads(), 1u);  // from memory now
  EXPECT_EQ(h.canvas(board), TriState<Json>(emptyBoard()));
  EXPECT_EQ(h.store().contentOf("no such project"), nullptr);
}

TEST_F(StoreDocumentsTest, AnEvictedDocumentReadsBackByteForByte) {
  // Members in an order of their own, unicode, numbers that must not change
  // form: what comes back is the same text.
  Json odd = Json::parse(
      R"({"type":"doc","zeta":1,"content":[{"type":"paragraph","content":[{"type":"text","text":"Привет — ✓ \"q\""}]}],)"
      R"("alpha":[1.5,-0,1e3,null,true],"attrs":{"b":2,"a":1}})");
  const std::string a = h.store().addProject("A");
  const std::string b = h.store().addProject("B");
  h.store().updateProjectContent(a, odd);
  h.store().updateProjectContent(b, docOf({{"other"}}));
  h.advance(kWriteDebounceMs);
  const std::string before = h.content(a).dump();

  h.store().setDocumentCacheBudget(1);  // every unpinned entry but the last used goes
  h.content(b);
  EXPECT_FALSE(h.store().documentCache().contains(a));
  const uint64_t reads = h.store().documentReads();
  EXPECT_EQ(h.content(a).dump(), before);
  EXPECT_EQ(h.store().documentReads(), reads + 1);
}

// Each step of a case is one of: edit (a new document for the project), tick
// (the debounce timer fires: the write is queued on the writer thread, not
// yet done), settle (every write done and acknowledged), other (another
// project is read, pushing unpinned entries out of a one-byte cache), read
// (the document must be the last edit), restart (a new store on the file).
TEST_F(StoreDocumentsTest, ReadsSeeTheLatestEditInEveryInterleaving) {
  const char* cases[] = {
      "edit read",
      "edit other read",
      "edit tick other read",
      "edit tick read edit other read settle other read",
      "edit settle other read",
      "edit tick edit other tick other read settle other read",
      "edit settle edit other read tick other read",
      "edit tick restart read",
      "edit restart other read",
  };
  for (const char* script : cases) {
    SCOPED_TRACE(script);
    const std::string id = h.store().addProject("Doc");
    const std::string other = h.store().addProject("Other");
    h.settle();
    h.store().setDocumentCacheBudget(1);
    int edits = 0;
    Json latest = h.content(id);
    std::istringstream steps(script);
    for (std::string step; steps >> step;) {
      if (step == "edit") {
        latest = docOf({{"edit " + std::to_string(++edits)}});
        h.store().updateProjectContent(id, latest);
      } else if (step == "tick") {
        h.clock().advance(kWriteDebounceMs);
        h.loop().runPending();
      } else if (step == "settle") {
        h.advance(kWriteDebounceMs);
      } else if (step == "other") {
        h.content(other);
      } else if (step == "restart") {
        h.restart();
        h.store().setDocumentCacheBudget(1);
      } else if (step == "read") {
        EXPECT_EQ(h.content(id), latest) << "at edit " << edits;
      }
    }
    h.advance(kWriteDebounceMs);
    h.store().setDocumentCacheBudget(kDefaultDocumentCacheBytes);
    EXPECT_EQ(findIn(h.stored().projects, id)->content, latest);
  }
}

TEST_F(StoreDocumentsTest, ADocumentWhoseWriteFailedStaysInMemory) {
  const std::string id = h.store().addProject("Notes");
  const std::string other = h.store().addProject("Other");
  h.settle();
  {
    testing::RawDb raw(databasePath(dir.path()));
    raw.exec("CREATE TRIGGER refuse_projects BEFORE UPDATE ON projects BEGIN SELECT RAISE(ABORT, 'no space'); END");
    raw.exec("CREATE TRIGGER refuse_projects_insert BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'no space'); END");
  }
  h.store().updateProjectContent(id, docOf({{"only in memory"}}));
  h.advance(kWriteDebounceMs);
  EXPECT_EQ(h.logsContaining("[persist] updateProjectContent " + id + " failed"), 1u);
  h.store().setDocumentCacheBudget(1);
  h.content(other);
  // Dropping it would bring back the stored, older document.
  EXPECT_EQ(h.content(id), docOf({{"only in memory"}}));
}

TEST_F(StoreDocumentsTest, TaskActionsCutAndAppendDocumentsThatWereNotInMemory) {
  const std::string a = h.store().addProject("A");
  const std::string b = h.store().addProject("B");
  h.store().updateProjectContent(a, docOf({{"Intro"}, {"Ship it", "t1", "m1"}}));
  h.store().addTask(a, "t1", "Ship it", "m1");
  h.restart();
  ASSERT_EQ(h.store().documentCache().size(), 0u);

  h.store().moveTaskToProject(a, "t1", b);
  EXPECT_EQ(h.content(a).dump().find("Ship it"), std::string::npos);
  EXPECT_NE(h.content(b).dump().find("Ship it"), std::string::npos);
  h.restart();
  EXPECT_EQ(h.content(a).dump().find("Ship it"), std::string::npos);
  EXPECT_NE(h.content(b).dump().find("Ship it"), std::string::npos);
  EXPECT_EQ(findIn(h.state().projects, b)->tasks.size(), 1u);
}

}  // namespace
}  // namespace velmora::store
