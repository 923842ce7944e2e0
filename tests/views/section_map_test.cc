/*
 * Checks which heading each highlighted task falls under and the order in which tasks first appear
 * in a document. Documents come from the shared builders, and whole maps are compared, so a task
 * without a section must be absent rather than mapped to an empty one.
 */
#include "app/views/section_map.h"

#include <gtest/gtest.h>

#include "tests/views/doc_builders.h"

namespace velmora::views {
namespace {

using namespace testing;
using Map = std::map<std::string, Section>;

// In the first case "  Launch " and "plan " join to "  Launch plan ", and trimming the ends gives
// "Launch plan".
TEST(SectionMap, NearestHeadingOfLevelOneToThree) {
  struct Case {
    const char* name;
    Json doc;
    Map expected;
  } cases[] = {
      {"heading above, text trimmed and joined", doc(h(2, text("  Launch "), text("plan ")), p(task("t1", "Ship"))),
       {{"t1", {"Launch plan", 2}}}},
      {"no heading", doc(p(task("t1", "Ship"))), {}},
      {"only a level-4 heading above", doc(h(4, text("Deep")), p(task("t1", "Ship"))), {}},
      {"level 4 leaves the current section", doc(h(1, text("Top")), h(4, text("Deep")), p(task("t1", "Ship"))),
       {{"t1", {"Top", 1}}}},
      {"an empty level-2 heading clears the level-1 above", doc(h(1, text("Top")), h(2), p(task("t1", "Ship"))), {}},
      {"a missing level counts as 1", doc(node("heading", text("Plain")), p(task("t1", "Ship"))), {{"t1", {"Plain", 1}}}},
      {"first span decides", doc(h(1, text("A")), p(task("t1", "x")), h(1, text("B")), p(task("t1", "y"), task("t2", "z"))),
       {{"t1", {"A", 1}}, {"t2", {"B", 1}}}},
      {"highlights inside headings get none", doc(h(2, task("t1", "Title task")), p(task("t2", "Body"))),
       {{"t2", {"Title task", 2}}}},
      {"nested lists", doc(h(3, text("Steps")), bullets(task("t1", "one"), task("t2", "two"))),
       {{"t1", {"Steps", 3}}, {"t2", {"Steps", 3}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(sectionMap(c.doc), c.expected) << c.name;
}

TEST(SectionMap, DocumentOrderListsEachTaskOnce) {
  // "t2" is highlighted twice and keeps its first place, so the later span in the list adds
  // nothing.
  const Json d = doc(p(task("t2", "b"), text(" "), task("t1", "a")), bullets(task("t3", "c"), task("t2", "b again")));
  EXPECT_EQ(documentTaskOrder(d), (std::vector<std::string>{"t2", "t1", "t3"}));
  // A null document gives an empty order, not an error.
  EXPECT_TRUE(documentTaskOrder(Json()).empty());
}

}  // namespace
}  // namespace velmora::views
