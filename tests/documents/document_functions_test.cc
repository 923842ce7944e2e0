/*
 * Checks the functions that build, read and rewrite document trees held as JSON. Inputs and
 * expected results are both written with the fixture builders and compared as whole trees, so an
 * unexpected extra key or a lost mark fails a test. The editing functions return new documents,
 * and several tests rely on that by using one input for more than one call. Ids come from a
 * counter, which makes the output of a decomposition predictable.
 */
#include "app/documents/document_functions.h"

#include <gtest/gtest.h>

#include "app/records/task.h"
#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

// Covers the two rules that make equal text compare equal: marks have one fixed order without
// duplicates, and neighbouring runs with the same marks are one node.
TEST(DocumentModel, TextNodesKeepMarkOrderAndMerge) {
  // Bold is given twice and the marks are out of order; the result must hold it once, in the order
  // listed below.
  Json text = makeText("x", nodes({underline(), code(), makeMark("bold"), task("t", "m"), link("a"), bold()}));
  std::vector<std::string> order;
  for (const Json& m : text["marks"]) order.push_back(m["type"]);
  EXPECT_EQ(order, (std::vector<std::string>{"taskHighlight", "link", "bold", "code", "underline"}));
  EXPECT_FALSE(makeText("plain").contains("marks"));

  // The empty run between "c" and "d" must vanish without keeping them apart, so they become "cd".
  // "ab" stays separate because its marks differ.
  Json content = nodes({t("a", {bold()}), t("b", {bold()}), t("c"), Json{{"type", "text"}, {"text", ""}}, t("d"), br()});
  mergeAdjacentText(content);
  EXPECT_EQ(content, nodes({t("ab", {bold()}), t("cd"), br()}));
}

// Readers fall back to defaults on incomplete or wrongly typed JSON: a heading without attrs reads
// as level 1, a number has no marks, and a type that is not a string reads as "".
TEST(DocumentModel, ReadersAreLenient) {
  Json bare = Json{{"type", "heading"}};
  EXPECT_EQ(nodeAttr(bare, "level"), 1);
  EXPECT_TRUE(nodeContent(bare).empty());
  EXPECT_TRUE(nodeMarks(Json(5)).empty());
  EXPECT_EQ(nodeType(Json{{"type", 3}}), "");
  EXPECT_EQ(markAttr(Json{{"type", "link"}}, "target"), "_blank");
  EXPECT_EQ(makeNode("callout")["attrs"]["emoji"], "\xF0\x9F\x92\xA1");
  EXPECT_FALSE(makeNode("paragraph").contains("attrs"));
  EXPECT_FALSE(makeNode("paragraph").contains("content"));
}

// The search looks at top-level blocks only and ends at the first level-1 heading, whether or not
// that heading yields a title.
TEST(DocumentTitle, TakesTheFirstTopLevelHeadingOfLevelOne) {
  struct Case {
    const char* name;
    Json doc;
    std::optional<std::string> title;
  };
  // Has a label but no text of its own, so "A", a break, bold "B" and this mention give the title
  // "AB", not "ABShip".
  Json mention = makeNode("taskMention", {}, Json{{"label", "Ship"}});
  // Blank text after trimming counts as no title: the heading of two spaces gives nullopt, and the
  // search does not go on to "Later".
  const Case cases[] = {
      {"first block", doc({h(1, {t("  Plan  ")}), p({t("x")})}), "Plan"},
      {"third block after a level-2 heading", doc({h(2, {t("Sub")}), p(), h(1, {t("Real")})}), "Real"},
      {"text children only", doc({h(1, {t("A"), br(), t("B", {bold()}), mention})}), "AB"},
      {"only a mention", doc({h(1, {mention})}), std::nullopt},
      {"blank heading stops the search", doc({h(1, {t("  ")}), h(1, {t("Later")})}), std::nullopt},
      {"nested headings do not count", doc({quote({h(1, {t("Inner")})})}), std::nullopt},
      {"heading without attrs is level one", doc({Json{{"type", "heading"}, {"content", nodes({t("Bare")})}}}), "Bare"},
      {"no heading", doc({p({t("x")})}), std::nullopt},
      {"not a document", Json("x"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(documentTitle(c.doc), c.title) << c.name;
}

// The task t1 with mark m1 covers text in a paragraph and in a nested list item. The last
// paragraph holds two near misses, one with another mark id and one with an empty task id, which
// must survive each edit because both ids have to match.
TEST(TaskHighlights, CutStripAndAppend) {
  Json document = doc({p({t("a ", {bold()}), t("task", {task("t1", "m1"), bold()}), t(" b", {bold()})}),
                       ul({li({p({t("more", {task("t1", "m1")})})})}),
                       p({t("other", {task("t1", "m2")}), t("empty id", {task("", "m1")})})});

  // Cutting collects the matching runs in document order with their marks intact. Once "task" is
  // gone, "a " and " b" are neighbours with equal marks and merge into "a  b" with two spaces; the
  // emptied list item keeps its paragraph.
  CutResult cut = cutTaskFragment(document, "t1", "m1");
  EXPECT_EQ(cut.fragment, nodes({t("task", {task("t1", "m1"), bold()}), t("more", {task("t1", "m1")})}));
  EXPECT_EQ(cut.document, doc({p({t("a  b", {bold()})}), ul({li({p()})}),
                               p({t("other", {task("t1", "m2")}), t("empty id", {task("", "m1")})})}));

  // Works on the same input as the cut, which left it unchanged. Only the highlight goes, so the
  // three bold runs "a ", "task" and " b" merge into "a task b".
  Json stripped = stripTaskHighlight(document, "t1", "m1");
  EXPECT_EQ(stripped, doc({p({t("a task b", {bold()})}), ul({li({p({t("more")})})}),
                           p({t("other", {task("t1", "m2")}), t("empty id", {task("", "m1")})})}));

  store::Task record = store::newTask("t9", "m9", "Ship it", 0);
  auto fragment = fragmentForTask(record);
  ASSERT_TRUE(fragment.has_value());
  EXPECT_EQ(*fragment, t("Ship it", {task("t9", "m9")}));
  // A task without text has nothing to insert, so the answer is nullopt and not an empty text
  // node.
  record.text.clear();
  EXPECT_FALSE(fragmentForTask(record).has_value());

  // Takes the fragment cut above, as when highlighted text moves to another document; the marks
  // travel with it.
  Json appended = appendParagraph(doc({p({t("x")})}), cut.fragment);
  EXPECT_EQ(appended, doc({p({t("x")}), p({t("task", {task("t1", "m1"), bold()}), t("more", {task("t1", "m1")})})}));
  // A document without a content key gains one, and an empty fragment still adds an empty
  // paragraph.
  EXPECT_EQ(appendParagraph(Json{{"type", "doc"}}, Json::array()), doc({p()}));
}

// The new heading and list go in at the top level, behind the block that contains the parent's
// highlight, or at the end when no block does.
TEST(InsertDecomposition, PlacesTheBlockAfterTheParentsFirstBlock) {
  int counter = 0;
  // Each item draws its task id first and its mark id second, so "First" gets id1 and id2 and
  // "Second" gets id3 and id4.
  IdSource ids = [&counter] { return "id" + std::to_string(++counter); };
  std::vector<DecompositionItem> items(2);
  items[0].text = "First";
  items[1].text = "Second";
  items[1].priority = store::TaskPriority::kHigh;

  // Builds the full expected document from the blocks before and after the insertion. The ids are
  // fixed here, so the counter must be back at 0 before each call that is compared with it.
  auto expected = [](const Json& before, const Json& after) {
    Json block = h(3, {t("Parent")});
    Json list = ul({li({p({t("First", {task("id1", "id2")})})}), li({p({t("Second", {task("id3", "id4")})})})});
    Json out = Json{{"type", "doc"}, {"content", Json::array()}};
    for (const Json& b : before) out["content"].push_back(b);
    out["content"].push_back(block);
    out["content"].push_back(list);
    for (const Json& b : after) out["content"].push_back(b);
    return out;
  };

  // The highlight sits inside a quote. The insertion must follow the whole quote, not land within
  // it.
  Json withParent = doc({p({t("intro")}), quote({p({t("Parent", {task("p1", "pm")})})}), p({t("end")})});
  DecompositionResult r = insertDecomposition(withParent, "p1", "Parent", items, ids);
  EXPECT_EQ(r.document, expected(nodes({p({t("intro")}), quote({p({t("Parent", {task("p1", "pm")})})})}),
                                 nodes({p({t("end")})})));
  ASSERT_EQ(r.items.size(), 2u);
  EXPECT_EQ(r.items[1].taskId, "id3");
  EXPECT_EQ(r.items[1].markId, "id4");
  EXPECT_EQ(r.items[1].priority, store::TaskPriority::kHigh);

  counter = 0;
  Json withoutParent = doc({p({t("a")}), p({t("b")})});
  EXPECT_EQ(insertDecomposition(withoutParent, "p1", "Parent", items, ids).document,
            expected(nodes({p({t("a")}), p({t("b")})}), Json::array()));

  counter = 0;
  EXPECT_EQ(insertDecomposition(Json{{"type", "doc"}}, "p1", "Parent", items, ids).document,
            expected(Json::array(), Json::array()));

  // Trimming comes before the limit of 200: the 250 letters lose their outer spaces first, then
  // the last 50 letters.
  EXPECT_EQ(decompositionHeading("  " + std::string(250, 'x') + "  "), std::string(200, 'x'));
  std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
  // 199 letters plus an emoji of two units make 201. A cut at 200 would leave half the emoji, so
  // the whole emoji is dropped and 199 remain.
  std::string text = std::string(199, 'a') + emoji;
  EXPECT_EQ(decompositionHeading(text), std::string(199, 'a'));
}

}  // namespace
}  // namespace velmora::documents
