/*
 * Checks the way from Markdown to an editor document, mostly as tables of input and expected
 * result. markdownToDocument() is compared with documents put together by the shared builders,
 * while stripFrontmatter(), postProcessHtml() and markdownToPmHtml() are also tested alone, so
 * that a failure points to one step. Further tests send a document through the writer and back,
 * and feed in extreme nesting and size, where the structure is checked loosely or not at all.
 */
#include "app/documents/markdown_reader.h"

#include <gtest/gtest.h>

#include "app/documents/markdown_writer.h"
#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

struct ReadCase {
  const char* name;
  const char* markdown;
  Json doc;
};

// A column without alignment is expected to carry an explicit null, not to lack the key: the two
// dump differently.
Json th(const char* text, const char* align) {
  return node("tableHeader", {p({t(text)})}, Json{{"align", align == nullptr ? Json(nullptr) : Json(align)}});
}
Json td(const char* text, const char* align) {
  return node("tableCell", {p({t(text)})}, Json{{"align", align == nullptr ? Json(nullptr) : Json(align)}});
}
Json linkTitled(const std::string& href, const std::string& title) {
  return makeMark("link", Json{{"href", href}, {"title", title}});
}

TEST(MarkdownToDocument, MapsGfmToTheSchema) {
  // A list becomes a task list when each of its own items has a checkbox; in the mixed case the
  // box is dropped and its text kept. Neighbouring text with equal marks is expected as one node,
  // which is why the soft break gives "a b" and the two images share a single text.
  const ReadCase cases[] = {
      {"headings, setext too", "# One\n\nTwo\n===\n\n###### Six", doc({h(1, {t("One")}), h(1, {t("Two")}), h(6, {t("Six")})})},
      {"inline styles", "a *i* **b** ~~s~~ `c`",
       doc({p({t("a "), t("i", {italic()}), t(" "), t("b", {bold()}), t(" "), t("s", {strike()}), t(" "),
               t("c", {code()})})})},
      {"soft breaks stay spaces, hard breaks break", "a\nb  \nc", doc({p({t("a b"), br(), t("c")})})},
      {"task list", "- [ ] open\n- [x] done",
       doc({taskList({taskItem(false, {p({t("open")})}), taskItem(true, {p({t("done")})})})})},
      {"partial task list stays a bullet list", "- [ ] open\n- plain",
       doc({ul({li({p({t("open")})}), li({p({t("plain")})})})})},
      {"a sub-task keeps its own checkbox", "- parent\n  - [x] child",
       doc({ul({li({p({t("parent")}), taskList({taskItem(true, {p({t("child")})})})})})})},
      {"ordered list start", "3. a\n4. b", doc({ol({li({p({t("a")})}), li({p({t("b")})})}, 3)})},
      {"table with alignment", "| a | b | c | d |\n|:--|:-:|--:|---|\n| 1 | 2 | 3 | 4 |",
       doc({node("table", {node("tableRow", {th("a", "left"), th("b", "center"), th("c", "right"), th("d", nullptr)}),
                           node("tableRow", {td("1", "left"), td("2", "center"), td("3", "right"), td("4", nullptr)})})})},
      {"fenced code with language", "```js extra\nlet x = 1;\n```",
       doc({node("codeBlock", {t("let x = 1;")}, Json{{"language", "js"}})})},
      {"indented code", "    code", doc({node("codeBlock", {t("code")})})},
      {"autolinks", "see https://example.com and <mailto:a@b.c> www.x.org",
       doc({p({t("see "), t("https://example.com", {link("https://example.com")}), t(" and "),
               t("mailto:a@b.c", {link("mailto:a@b.c")}), t(" "), t("www.x.org", {link("http://www.x.org")})})})},
      {"link with title", "[a](http://x.io \"T\")", doc({p({t("a", {linkTitled("http://x.io", "T")})})})},
      {"thematic break and quote", "> q\n\n---\n\nz", doc({quote({p({t("q")})}), node("horizontalRule"), p({t("z")})})},
      {"raw u, coloured span and mark", "a <u>u</u> <span style=\"color: #ff0000\">r</span> <mark>m</mark>",
       doc({p({t("a "), t("u", {underline()}), t(" "),
               t("r", {makeMark("textStyle", Json{{"color", "rgb(255, 0, 0)"}})}), t(" "),
               t("m", {makeMark("highlight")})})})},
      {"raw details", "<details><summary>More</summary>\n\nBody\n\n</details>",
       doc({node("details", {node("detailsSummary", {t("More")}), node("detailsContent", {p({t("Body")})})})})},
      {"images stay literal text", "![cat](https://x.io/c.png) ![](a.png)",
       doc({p({t("![cat](https://x.io/c.png) ![image](a.png)")})})},
      {"front matter is skipped", "\xEF\xBB\xBF---\ntitle: x\n---\n# H", doc({h(1, {t("H")})})},
      {"a later --- is a rule", "a\n\n---\n\nb", doc({p({t("a")}), node("horizontalRule"), p({t("b")})})},
      {"toggle export reads back as bold text and content", "**More**\n\nbody",
       doc({p({t("More", {bold()})}), p({t("body")})})},
      {"callout export reads back as a quote", "> \xF0\x9F\x92\xA1 Note",
       doc({quote({p({t("\xF0\x9F\x92\xA1 Note")})})})},
      {"empty input", "", doc({p()})},
  };
  for (const ReadCase& c : cases) {
    // Comparing dumps is stricter than comparing values, as 3 and 3.0 are equal numbers but
    // different text, and a failure prints both documents.
    EXPECT_EQ(markdownToDocument(c.markdown).dump(), c.doc.dump()) << c.name;
  }
}

TEST(MarkdownToDocument, KeepsScriptsHandlersAndBadLinksOut) {
  // A refused link loses its mark but not its words, which then join the text around them: the
  // data and vbscript links end up in the single run "d v ". Relative, fragment and ftp targets
  // stay links. The mixed-case scheme shows that the check must ignore case.
  const ReadCase cases[] = {
      {"script and style blocks", "<script>alert(1)</script>\n\n<style>p{}</style>\n\nok", doc({p({t("ok")})})},
      {"javascript links keep their text", "[x](javascript:alert(1)) <a href=\"JaVaScRiPt:y()\">y</a>",
       doc({p({t("x y")})})},
      {"other schemes", "[d](data:text/html,hi) [v](vbscript:x) [rel](page.html) [ftp](ftp://h/f)",
       doc({p({t("d v "), t("rel", {link("page.html")}), t(" "), t("ftp", {link("ftp://h/f")})})})},
      {"event handlers", "<img src=x onerror=alert(1)> <a href=\"#top\" onclick=\"x()\">t</a>",
       doc({p({t("![image](x) "), t("t", {link("#top")})})})},
      {"a highlight from outside names no real task but is kept for later reconciling",
       "<mark data-task-id=\"t\" data-mark-id=\"m\">x</mark>", doc({p({t("x", {task("t", "m")})})})},
  };
  for (const ReadCase& c : cases) {
    EXPECT_EQ(markdownToDocument(c.markdown).dump(), c.doc.dump()) << c.name;
  }
  // The visible text here is just "a" and "b", so a hit for one of these words means that a tag,
  // an attribute or a link target came through.
  std::string html = markdownToPmHtml(
      "<script>alert(1)</script>\n\n<p onmouseover=\"x()\">a <a href=\"javascript:x\">b</a> "
      "<iframe src=\"https://evil\"></iframe></p>");
  EXPECT_EQ(html.find("script"), std::string::npos) << html;
  EXPECT_EQ(html.find("onmouseover"), std::string::npos) << html;
  EXPECT_EQ(html.find("javascript"), std::string::npos) << html;
  EXPECT_EQ(html.find("iframe"), std::string::npos) << html;
}

TEST(StripFrontmatter, RemovesOnlyALeadingBlock) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The opening line must be exactly "---", so a trailing blank disables it. The closing line need
  // only begin with "---", and the rest of that line goes too. At least one line, even an empty
  // one, must stand between them. The byte order mark is removed with or without a block.
  const Case cases[] = {
      {"---\na: 1\n---\nbody", "body"},
      {"---\r\na: 1\r\n---\r\nbody", "body"},
      {"---\n\n---\nbody", "body"},
      {"---\n---\nbody", "---\n---\nbody"},
      {"---\na\n--- trailing\nb\n---\nc", "b\n---\nc"},
      {"---\na\nno close", "---\na\nno close"},
      {"--- \na\n---\nb", "--- \na\n---\nb"},
      {"\xEF\xBB\xBFplain", "plain"},
      {"text\n---\na\n---\n", "text\n---\na\n---\n"},
      {"---\na\n---", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(stripFrontmatter(c.in), c.out) << c.in;
}

TEST(PostProcessHtml, RewritesTaskListsAndImages) {
  // The checkbox is found both directly in the item and inside its paragraph; it is taken out, and
  // its checked attribute moves to data-checked on the item.
  EXPECT_EQ(postProcessHtml("<ul><li><input type=\"checkbox\" checked=\"\" disabled=\"\"> a</li>"
                            "<li><p><input type=\"checkbox\"> b</p></li></ul>"),
            "<ul data-type=\"taskList\"><li data-type=\"taskItem\" data-checked=\"true\"> a</li>"
            "<li data-type=\"taskItem\" data-checked=\"false\"><p> b</p></li></ul>");
  // An empty list has no checkbox items and stays a plain list. The source is copied still
  // escaped, because the result is HTML again.
  EXPECT_EQ(postProcessHtml("<ul></ul><p><img src=\"a&amp;b.png\" alt=\"x\"><img></p>"),
            "<ul></ul><p>![x](a&amp;b.png)![image]()</p>");
}

TEST(MarkdownToPmHtml, CountsTopLevelElements) {
  std::string html = markdownToPmHtml("# a\n\ntext\n\n- x\n- y\n");
  // The two list items sit inside the ul and do not count: h1, p and ul make three.
  EXPECT_EQ(countTopLevelElements(html), 3);
}

TEST(MarkdownRoundTrip, TasksExportAsPlainTextAndImportWithoutTasks) {
  // The task mark shares its text with bold, so the test shows that dropping one leaves the other
  // in place.
  Json original = doc({h(1, {t("Plan")}), p({t("Ship ", {}), t("it", {task("t1", "m1"), bold()})}),
                       ul({li({p({t("a")})})})});
  std::string md = documentToMarkdown(original);
  EXPECT_EQ(md, "# Plan\n\nShip **it**\n\n- a\n");
  EXPECT_EQ(markdownToDocument(md).dump(),
            doc({h(1, {t("Plan")}), p({t("Ship "), t("it", {bold()})}), ul({li({p({t("a")})})})}).dump());
}

// Follows the last child at each level and counts the nodes that have content, so a document with
// one paragraph of text gives 2. It measures just that path, and each content array on it must
// have an element for back() to return.
int depthOf(const Json& doc) {
  int depth = 0;
  const Json* cur = &doc;
  while (cur->is_object() && cur->contains("content")) {
    cur = &(*cur)["content"].back();
    ++depth;
  }
  return depth;
}

TEST(MarkdownToDocument, SurvivesDeepNestingAndHugeInput) {
  std::string quotes(10000, '>');
  Json nested = markdownToDocument(quotes + " deep\n");
  // The bound follows the DOM depth limit, not the 10000 quote signs: nesting is cut off, but the
  // text at the bottom has to survive.
  EXPECT_LE(depthOf(nested), 2 * html::kMaxDomDepth);
  EXPECT_NE(nested.dump().find("deep"), std::string::npos);

  std::string lists;
  // Each item is indented two more spaces than the one before and so nests inside it. The
  // indentation alone makes the input about 9 MB.
  for (int i = 0; i < 3000; ++i) lists += std::string(static_cast<size_t>(i) * 2, ' ') + "- x\n";
  EXPECT_LE(depthOf(markdownToDocument(lists)), 3 * html::kMaxDomDepth);

  std::string raw;
  for (int i = 0; i < 20000; ++i) raw += "<div>";
  // None of the tags is closed. Running out of stack would end the test program instead of
  // throwing, so getting past this line matters as much as the check itself.
  EXPECT_NO_THROW(markdownToDocument(raw + "x"));

  // Balanced brackets without a target make the parser look for a link at many nested positions.
  std::string brackets(50000, '[');
  EXPECT_NO_THROW(markdownToDocument(brackets + "x" + std::string(50000, ']')));
}

TEST(MarkdownToDocument, ConvertsAFiftyMegabyteFile) {
  std::string chunk =
      "## Section\n\nSome *text* with **bold**, `code` and a [link](https://example.com).\n\n"
      "- item one\n- item two\n  - nested [ ] box\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
      "```cpp\nint main() { return 0; }\n```\n\n> quoted line\n\n";
  std::string big;
  big.reserve(50u << 20);
  while (big.size() < (50u << 20)) big += chunk;
  Json result = markdownToDocument(big);
  size_t blocks = result["content"].size();
  // A loose lower bound: a chunk is about 200 bytes with six top-level blocks, so some 250,000
  // copies give about 1.5 million.
  EXPECT_GT(blocks, 100000u);
  EXPECT_EQ(result["content"][0]["type"], "heading");
}

}  // namespace
}  // namespace velmora::documents
