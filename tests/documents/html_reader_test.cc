/*
 * Checks how HTML is turned into a document tree. Most tests are tables of an HTML string and the
 * tree it must give, run through one helper that compares the serialized forms. The tables cover
 * block nodes, then inline marks, then content that stands where the document model does not allow
 * it. The last test feeds in extremely deep nesting and measures the depth of the result.
 */
#include "app/documents/html_reader.h"

#include <gtest/gtest.h>

#include "tests/documents/doc_builders.h"

namespace velmora::documents {
namespace {

using namespace testing;

// One table row: the input HTML and the whole document expected from it.
struct ReadCase {
  const char* html;
  Json doc;
};

// Compares dumps and not Json values, which is stricter, since 1 and 1.0 are equal as values but
// print differently. The HTML is printed on failure to tell which row broke.
void expectReads(std::initializer_list<ReadCase> cases) {
  for (const ReadCase& c : cases) {
    EXPECT_EQ(htmlToDocument(c.html).dump(), c.doc.dump()) << c.html;
  }
}

// Containers that need a block get an empty paragraph, so both empty input and an empty blockquote
// hold one. Loose text in list items, cells, details and callouts is wrapped in a paragraph.
TEST(HtmlToDocument, ReadsEveryNode) {
  // Attributes of the table cell case after normalising: #fe0 doubles its digits to ff, ee, 00 and
  // becomes rgb(255, 238, 0), CENTER is lowered, and "120,80" turns into two numbers. The border
  // value "wavy" is not accepted, so no right border appears.
  Json cellAttrs = Json{{"colspan", 2}, {"align", "center"}, {"backgroundColor", "rgb(255, 238, 0)"},
                        {"borderTop", "thick"}, {"colwidth", Json::array({120, 80})}};
  // Unusable attribute values are dropped and the node is kept: height "12px" disappears while
  // width "120" becomes the number 120, and data-checked "no" reads as false. An image without a
  // source is the exception and is removed whole. An empty data-emoji gives the same node as a
  // callout without attributes.
  expectReads({
      {"", doc({p()})},
      {"<p>Hello</p><h2>Sub</h2>", doc({p({t("Hello")}), h(2, {t("Sub")})})},
      {"<blockquote></blockquote>", doc({quote({p()})})},
      {"<ol start=\"3\" type=\"a\"><li>x</li></ol>",
       doc({node("orderedList", {li({p({t("x")})})}, Json{{"start", 3}, {"type", "a"}})})},
      {"<ol><li><p>x</p><ul><li>y</li></ul></li></ol>", doc({ol({li({p({t("x")}), ul({li({p({t("y")})})})})})})},
      {"<ul data-type=\"taskList\"><li data-type=\"taskItem\" data-checked=\"true\">a</li>"
       "<li data-type=\"taskItem\" data-checked=\"no\">b</li></ul>",
       doc({taskList({taskItem(true, {p({t("a")})}), taskItem(false, {p({t("b")})})})})},
      {"<pre><code class=\"x language-py\">a\n  b</code></pre>",
       doc({node("codeBlock", {t("a\n  b")}, Json{{"language", "py"}})})},
      {"<pre>a<br>b</pre>", doc({node("codeBlock", {t("a\nb")})})},
      {"<hr><p>a<br>b</p>", doc({node("horizontalRule"), p({t("a"), br(), t("b")})})},
      {"<img src=\"data:image/png;base64,AA\" alt=\"cat\" width=\"120\" height=\"12px\">",
       doc({node("image", {}, Json{{"src", "data:image/png;base64,AA"}, {"alt", "cat"}, {"width", 120}})})},
      {"<img alt=\"no source\"><p>x</p>", doc({p({t("x")})})},
      {"<details open><summary>More</summary><div data-type=\"detailsContent\"><p>in</p></div></details>",
       doc({node("details", {node("detailsSummary", {t("More")}), node("detailsContent", {p({t("in")})})},
                 Json{{"open", true}})})},
      {"<details><summary>S</summary>loose text</details>",
       doc({node("details", {node("detailsSummary", {t("S")}), node("detailsContent", {p({t("loose text")})})})})},
      {"<div data-type=\"callout\" data-emoji=\"\"><p>c</p></div><div data-type=\"callout\" data-emoji=\"!\">d</div>",
       doc({node("callout", {p({t("c")})}), node("callout", {p({t("d")})}, Json{{"emoji", "!"}})})},
      {"<table><tbody><tr><th>A</th></tr><tr><td colspan=\"2\" colwidth=\"120,80\" data-bt=\"thick\" "
       "data-br=\"wavy\" style=\"text-align: CENTER; background-color: #fe0\">1</td></tr></tbody></table>",
       doc({node("table", {node("tableRow", {node("tableHeader", {p({t("A")})})}),
                           node("tableRow", {node("tableCell", {p({t("1")})}, cellAttrs)})})})},
      {"<p>see <span data-task-mention data-task-id=\"t1\" data-label=\"Ship\" class=\"task-mention\">@Ship</span></p>",
       doc({p({t("see "), makeNode("taskMention", {}, Json{{"taskId", "t1"}, {"label", "Ship"}})})})},
  });
}

// Mark order does not follow the nesting of the tags: underline is outermost in the first case but
// comes last in the result.
TEST(HtmlToDocument, ReadsEveryMarkInFixedOrder) {
  // Inline styles can take a mark away as well as add one: font-weight 400 inside strong leaves
  // "y" italic and underlined but not bold. A script link loses its mark even with a space in
  // front or a tab inside the scheme, while its text stays, so "j", the space and "k" merge into
  // "j k ". The del and strike tags give the same mark, hence the single run "dk". Code blocks
  // keep text only.
  expectReads({
      {"<p><u><code><a href=\"https://x.io\" title=\"T\"><strong><em><s>x</s></em></strong></a></code></u></p>",
       doc({p({t("x", {makeMark("link", Json{{"href", "https://x.io"}, {"title", "T"}}), bold(), italic(), strike(),
                        code(), underline()})})})},
      {"<p><mark data-task-id=\"t\" data-mark-id=\"m\">a</mark><mark class=\"task-highlight\">b</mark>"
       "<mark data-color=\"#ff0\">c</mark><mark style=\"background-color: #00ff00\">d</mark></p>",
       doc({p({t("a", {task("t", "m")}), t("b", {makeMark("taskHighlight")}),
               t("c", {makeMark("highlight", Json{{"color", "#ff0"}})}),
               t("d", {makeMark("highlight", Json{{"color", "rgb(0, 255, 0)"}})})})})},
      {"<p><span style=\"color: #FF0000\">red</span><span>plain</span></p>",
       doc({p({t("red", {makeMark("textStyle", Json{{"color", "rgb(255, 0, 0)"}})}), t("plain")})})},
      {"<p><b>b</b><b style=\"font-weight: normal\">n</b><i>i</i><del>d</del><strike>k</strike></p>",
       doc({p({t("b", {bold()}), t("n"), t("i", {italic()}), t("dk", {strike()})})})},
      {"<p style=\"font-style: italic\"><strong>x<u style=\"font-weight: 400\">y</u></strong></p>",
       doc({p({t("x", {bold(), italic()}), t("y", {italic(), underline()})})})},
      {"<p><a href=\"javascript:alert(1)\">j</a> <a href=\" java\tscript:x\">k</a> <a href=\"/rel\">r</a> "
       "<a href=\"mailto:a@b.c\">m</a> <a>none</a></p>",
       doc({p({t("j k "), t("r", {link("/rel")}), t(" "), t("m", {link("mailto:a@b.c")}), t(" none")})})},
      {"<pre><code><strong>no marks</strong> in code</code></pre>",
       doc({node("codeBlock", {t("no marks in code")})})},
  });
}

// Content in the wrong place is moved or wrapped, not lost: stray text in a list becomes an item
// of its own, a stray item gets a list around it, and a stray cell becomes a paragraph. Script and
// style contents are the exception.
TEST(HtmlToDocument, FitsContentWhereItStandsLikeTheEditor) {
  // Whitespace runs collapse to one space and vanish at the edges of a block, so "  a \n  b  "
  // reads as "a b". An image inside a paragraph splits it into paragraph, image, paragraph.
  expectReads({
      {"loose text", doc({p({t("loose text")})})},
      {"<p>  a \n  b  </p>", doc({p({t("a b")})})},
      {"<p>a<span>b</span>c</p>", doc({p({t("abc")})})},
      {"<ul><li>a</li>b</ul>", doc({ul({li({p({t("a")})}), li({p({t("b")})})})})},
      {"<p>a<img src=\"x\">b</p>",
       doc({p({t("a")}), node("image", {}, Json{{"src", "x"}}), p({t("b")})})},
      {"a<div>b</div>c", doc({p({t("a")}), p({t("b")}), p({t("c")})})},
      {"<section><foo>kept</foo></section><script>alert(1)</script><style>p{}</style>", doc({p({t("kept")})})},
      {"<li>stray</li>", doc({ul({li({p({t("stray")})})})})},
      {"<td>cell</td>", doc({p({t("cell")})})},
      {"<table><tr><td>x</td></tr></table>", doc({node("table", {node("tableRow", {node("tableCell", {p({t("x")})})})})})},
      {"<h1><strong>a</strong></h1><p><em>b</em> c</p>", doc({h(1, {t("a", {bold()})}), p({t("b", {italic()}), t(" c")})})},
  });
}

// The 10000 quotes are never closed. The reader must limit the nesting it builds and still keep
// the innermost text.
TEST(HtmlToDocument, BoundsTheDepthOfDeeplyNestedInput) {
  std::string html;
  for (int i = 0; i < 10000; ++i) html += "<blockquote>";
  html += "<p>deep</p>";
  Json result = htmlToDocument(html);
  // Follows the first child downward and counts the steps until a node has no content. For a
  // document with one paragraph of text the count is 2.
  int depth = 0;
  const Json* cur = &result;
  while (cur->contains("content")) {
    cur = &(*cur)["content"][0];
    ++depth;
  }
  // The limit applies to the parsed HTML, so the resulting document is allowed up to twice that
  // many levels.
  EXPECT_LE(depth, 2 * html::kMaxDomDepth);
  EXPECT_EQ((*cur)["text"], "deep");
}

}  // namespace
}  // namespace velmora::documents
