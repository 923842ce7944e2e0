/*
 * Checks how plain text and headings are drawn from a document's JSON tree. Small builders
 * assemble text, marked text, paragraphs, headings and containers, so a case reads much like the
 * document it describes. The trees go straight into the extraction functions, and the tests share
 * no state. They cover spacing between blocks, malformed nodes, very deep nesting and the
 * numbering of headings.
 */
#include "app/documents/search_text.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::documents {
namespace {

Json text(std::string s) { return Json{{"type", "text"}, {"text", std::move(s)}}; }
Json bold(std::string s) {
  return Json{{"type", "text"}, {"text", std::move(s)}, {"marks", Json::array({Json{{"type", "bold"}}})}};
}
Json node(std::string type, Json children) { return Json{{"type", std::move(type)}, {"content", std::move(children)}}; }
// An empty paragraph gets no "content" member at all, rather than an empty array, so the cases
// also cover nodes without children.
Json p(Json children = Json::array()) {
  return children.empty() ? Json{{"type", "paragraph"}} : node("paragraph", std::move(children));
}
// The level is added after the node is built; a heading without attrs is made by calling node()
// directly.
Json heading(int level, Json children) {
  Json h = node("heading", std::move(children));
  h["attrs"] = Json{{"level", level}};
  return h;
}
Json doc(Json blocks) { return node("doc", std::move(blocks)); }

TEST(DocumentPlainText, CollectsTextWithBlockSpacing) {
  struct Case {
    const char* name;
    Json document;
    std::string expected;
  };
  // Separate blocks are parted by one space, while neighbours inside a block join directly. A
  // hardBreak adds nothing either, so "line", hardBreak, "break" gives "linebreak".
  const Case cases[] = {
      {"missing document", Json(), ""},
      {"not an object", Json::array({1, 2}), ""},
      {"empty paragraph", doc(Json::array({p()})), ""},
      {"heading then paragraph",
       doc(Json::array({heading(1, Json::array({text("Project plan")})), p(Json::array({text("Body")}))})),
       "Project plan Body"},
      {"adjacent text nodes join", doc(Json::array({p(Json::array({text("Hel"), bold("lo"), text(" world")}))})),
       "Hello world"},
      {"white space collapses and trims",
       doc(Json::array({p(Json::array({text("  a \n\t b\u00a0\u3000c  ")}))})), "a b c"},
      {"nested lists",
       doc(Json::array({node("bulletList",
                             Json::array({node("listItem", Json::array({p(Json::array({text("one")}))})),
                                          node("listItem", Json::array({p(Json::array({text("two")}))}))})),
                        p(Json::array({text("after")}))})),
       "one two after"},
      {"leaves without text add nothing",
       doc(Json::array({p(Json::array({text("line"), Json{{"type", "hardBreak"}}, text("break")})),
                        Json{{"type", "horizontalRule"}},
                        p(Json::array({Json{{"type", "taskMention"}, {"attrs", {{"taskId", "t"}, {"label", "x"}}}}}))})),
       "linebreak"},
      {"malformed members are skipped",
       doc(Json::array({Json{{"type", "paragraph"}, {"content", "oops"}}, Json(42), Json{{"type", "text"}, {"text", 7}},
                        p(Json::array({text("kept")}))})),
       "kept"},
  };
  for (const Case& c : cases) {
    // The comparison is exact, so a stray space at either end fails too.
    EXPECT_EQ(documentPlainText(c.document), c.expected) << c.name;
  }
}

TEST(DocumentPlainText, DeepNestingDoesNotOverflowTheStack) {
  // Each round wraps the tree in one more blockquote, 200000 levels in all. A walk that called
  // itself once per level would need as many stack frames.
  Json deep = text("core");
  for (int i = 0; i < 200000; ++i) {
    Json children = Json::array();
    children.push_back(std::move(deep));  // an initializer list would copy the whole chain
    deep = node("blockquote", std::move(children));
  }
  EXPECT_EQ(documentPlainText(deep), "core");
}

TEST(CollectHeadings, KeepsNonEmptyHeadingsWithOccurrences) {
  // The heading sits two containers deep, so finding "Inner" shows that the collection descends
  // and does not stop at the top-level blocks.
  Json details = node("details", Json::array({node("detailsSummary", Json::array({text("Summary")})),
                                              node("detailsContent",
                                                   Json::array({heading(3, Json::array({text("Inner")}))}))}));
  Json noLevel = node("heading", Json::array({text("No level")}));
  Json badLevel = heading(2, Json::array({text("Bad level")}));
  // A level that is not a number falls back to 1, just as a missing one does; the 2 given above
  // must not survive.
  badLevel["attrs"]["level"] = "two";
  Json document = doc(Json::array({
      heading(1, Json::array({text("  Plan "), bold("A")})),
      heading(2, Json::array()),                  // empty: skipped, not counted
      heading(2, Json::array({text(" \n ")})),    // blank: skipped, not counted
      p(Json::array({text("body")})),
      heading(2, Json::array({text("Plan A")})),  // same text again
      details,
      noLevel,
      badLevel,
  }));

  std::vector<HeadingRef> headings = collectHeadings(document);
  // Stops the test on a wrong count, since the loop below indexes the five expected entries by the
  // same i.
  ASSERT_EQ(headings.size(), 5u);
  const std::pair<std::string, int> expected[] = {
      {"Plan A", 1}, {"Plan A", 2}, {"Inner", 3}, {"No level", 1}, {"Bad level", 1}};
  for (size_t i = 0; i < headings.size(); ++i) {
    EXPECT_EQ(headings[i].text, expected[i].first) << i;
    EXPECT_EQ(headings[i].level, expected[i].second) << i;
    // The occurrence is the position among all kept headings, not a count of equal texts: the two
    // "Plan A" get 0 and 1, and "Inner" gets 2.
    EXPECT_EQ(headings[i].occurrence, static_cast<int>(i));
  }
  EXPECT_TRUE(collectHeadings(Json()).empty());
}

TEST(SearchSpace, CollapsesUnicodeWhiteSpace) {
  // U+2028 and the spaces around it form one run and become a single space; the ends are trimmed.
  EXPECT_EQ(collapseSearchSpace(" Проект \u2028 план "), "Проект план");
  EXPECT_FALSE(isSearchSpace(U'\u200b'));  // zero width space is not white space
}

}  // namespace
}  // namespace velmora::documents
