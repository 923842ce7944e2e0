/*
 * Pins the exact Markdown that documentToMarkdown produces for small documents built by hand. A
 * table of named cases goes through one loop that compares whole strings, and a second test feeds
 * in nodes with missing or wrongly typed fields. Nothing is read back here, so a change in
 * spacing, escaping or numbering shows up directly as a different string.
 */
#include "app/documents/markdown_writer.h"

#include <gtest/gtest.h>

#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

// Each row needs its full expected text, including the final newline; even an empty document is
// written as a single "\n".
struct WriterCase {
  const char* name;
  Json doc;
  std::string markdown;
};

// The node type is a parameter because the writer treats a first row of tableHeader cells as the
// header, while a table of plain tableCell nodes gets an empty header row put above it.
Json cell(const char* type, std::initializer_list<Json> blocks) { return node(type, blocks); }
Json row(std::initializer_list<Json> cells) { return node("tableRow", cells); }

// Odd attribute values fall back instead of failing. Heading level 0 becomes 1, 9 becomes 6, and
// the string "x" becomes 1. A task counts as done only with a real boolean, so the string "true"
// leaves the box open. An image without alt text is written as "image", and a callout without an
// emoji gets a default one.
TEST(DocumentToMarkdown, WritesEveryBlockInlineListAndTableRule) {
  // Nested blocks are indented by the width of the parent's marker: two for "- ", and four for
  // "10. ", because the marker itself has grown. Blank lines collapse to one, even inside a code
  // block, so "a\n\n\n\nb" loses two of its three. In a table cell a bar is escaped and paragraphs
  // are joined with a blank, since a row has to stay on one line. An unknown node is dropped
  // together with its content.
  const WriterCase cases[] = {
      {"empty document", Json{{"type", "doc"}}, "\n"},
      {"empty paragraph only", doc({p()}), "\n"},
      {"heading levels clamp", doc({h(0, {t("a")}), h(9, {t("b")}), node("heading", {t("c")}, Json{{"level", "x"}})}),
       "# a\n\n###### b\n\n# c\n"},
      {"missing heading attrs count as 1", doc({Json{{"type", "heading"}, {"content", nodes({t("T")})}}}), "# T\n"},
      {"markdown characters escaped only where they would be syntax", doc({p({t("*a* _b_ [c] # d")})}),
       "\\*a\\* \\_b\\_ \\[c] # d\n"},
      {"marks wrap innermost first", doc({p({t("x", {bold(), italic(), strike(), code()})})}), "~~***`x`***~~\n"},
      {"neighbouring nodes wrap separately, blanks outside the delimiters",
       doc({p({t("a", {bold()}), t(" b", {bold(), italic()})})}), "**a** ***b***\n"},
      {"link wraps the styled text", doc({p({t("go", {link("https://x.io"), bold()})})}), "[**go**](https://x.io)\n"},
      {"link without href is plain", doc({p({t("go", {makeMark("link")})})}), "go\n"},
      {"dropped marks keep their text",
       doc({p({t("task", {task("t1", "m1"), underline(), makeMark("highlight"), makeMark("textStyle")})})}),
       "task\n"},
      {"hard break", doc({p({t("a"), br(), t("b")})}), "a  \nb\n"},
      {"mentions", doc({p({makeNode("taskMention", {}, Json{{"label", "Ship"}}), t(" "),
                           makeNode("taskMention")})}),
       "@Ship @task\n"},
      {"ordered list restarts at one", doc({ol({li({p({t("a")})}), li({p({t("b")})})}, 5)}), "1. a\n2. b\n"},
      {"nested list under a bullet is indented by two",
       doc({ul({li({p({t("a")}), ul({li({p({t("b")})})})})})}), "- a\n  - b\n"},
      {"nested list under the tenth ordered item is indented by four",
       doc({ol({li({p({t("1")})}), li({p({t("2")})}), li({p({t("3")})}), li({p({t("4")})}), li({p({t("5")})}),
                li({p({t("6")})}), li({p({t("7")})}), li({p({t("8")})}), li({p({t("9")})}),
                li({p({t("10")}), ul({li({p({t("x")})})})})})}),
       "1. 1\n2. 2\n3. 3\n4. 4\n5. 5\n6. 6\n7. 7\n8. 8\n9. 9\n10. 10\n    - x\n"},
      {"task list markers", doc({taskList({taskItem(true, {p({t("done")})}), taskItem(false, {p({t("open")})}),
                                           node("taskItem", {p({t("odd")})}, Json{{"checked", "true"}})})}),
       "- [x] done\n- [ ] open\n- [ ] odd\n"},
      {"later children of an item are indented after a blank line",
       doc({ul({li({p({t("a")}), p({t("b\nc")})})})}), "- a\n\n  b c\n"},
      {"item without text keeps its sub-list", doc({ul({li({p()}), li({ul({li({p({t("x")})})})})})}),
       "-\n- <p></p>\n\n  - x\n"},
      {"blockquote prefixes every line", doc({quote({p({t("a")}), p({t("b")})})}), "> a\n> \n> b\n"},
      {"code block with language", doc({node("codeBlock", {t("let x;")}, Json{{"language", "js"}})}),
       "```js\nlet x;\n```\n"},
      {"code block blank lines collapse", doc({node("codeBlock", {t("a\n\n\n\nb")})}), "```\na\n\nb\n```\n"},
      {"horizontal rule", doc({p({t("a")}), node("horizontalRule"), p({t("b")})}), "a\n\n---\n\nb\n"},
      {"image keeps only its alt", doc({node("image", {}, Json{{"src", "velmora-image://abc"}, {"alt", "cat"}}),
                                        node("image", {}, Json{{"src", "data:x"}})}),
       "![cat]()\n\n![image]()\n"},
      {"callout is a quote starting with its emoji",
       doc({node("callout", {p({t("Note")}), p({t("more")})}, Json{{"emoji", "!"}})}), "> ! Note\n> \n> more\n"},
      {"callout without emoji", doc({Json{{"type", "callout"}, {"content", nodes({p({t("x")})})}}}),
       "> \xF0\x9F\x92\xA1 x\n"},
      {"details is a bold line and its content",
       doc({node("details", {node("detailsSummary", {t("More")}), node("detailsContent", {p({t("body")})})})}),
       "**More**\n\nbody\n"},
      {"details without content", doc({node("details", {node("detailsSummary", {t("More")}),
                                                        node("detailsContent", {p()})})}),
       "**More**\n"},
      {"table with header row, escaped bar and joined paragraphs",
       doc({node("table", {row({cell("tableHeader", {p({t("A")})}), cell("tableHeader", {p({t("B")})})}),
                           row({cell("tableCell", {p({t("x|y")})}), cell("tableCell", {p({t("one")}), p({t("two")})})}),
                           row({cell("tableCell", {p()})})})}),
       "| A | B |\n| --- | --- |\n| x\\|y | one two |\n|   |   |\n"},
      {"table without header row", doc({node("table", {row({cell("tableCell", {p({t("a")})})})})}),
       "|   |\n| --- |\n| a |\n"},
      {"table without rows yields nothing", doc({Json{{"type", "table"}}, p({t("after")})}), "after\n"},
      {"unknown nodes are skipped", doc({Json{{"type", "mystery"}, {"content", nodes({p({t("x")})})}}, p({t("y")})}),
       "y\n"},
      {"runs of empty paragraphs collapse", doc({p({t("a")}), p(), p(), p(), p({t("b")})}), "a\n\nb\n"},
  };
  // The cases are independent and the check is non-fatal, so one run lists every rule that broke.
  for (const WriterCase& c : cases) {
    EXPECT_EQ(documentToMarkdown(c.doc), c.markdown) << c.name;
  }
}

// Documents can hold nodes of any shape, and the writer must go on past a bad one and still write
// its neighbours.
TEST(DocumentToMarkdown, ToleratesMalformedNodes) {
  Json weird = Json::parse(R"({"type":"doc","content":[
    {"type":"paragraph","content":[{"type":"text"},{"type":"text","text":5},{"text":"no type"}]},
    {"type":"bulletList","content":[{"type":"listItem"}]},
    {"type":"codeBlock","attrs":{"language":7}},
    5, null, "text"
  ]})");
  // The paragraph disappears because none of its three children gives any text: one has no text,
  // one has a number, one has no type. The item without content leaves a bare "-". The numeric
  // language is ignored and the missing code gives one empty line between the fences. The number,
  // the null and the string at block level add nothing.
  EXPECT_EQ(documentToMarkdown(weird), "-\n\n```\n\n```\n");
}

}  // namespace
}  // namespace velmora::documents
