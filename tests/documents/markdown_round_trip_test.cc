// Writing a document as Markdown and reading it back gives the document in
// its normal form (markdown_normal_form.h lists what may change); writing
// that again gives the same Markdown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/documents/markdown_reader.h"
#include "app/documents/markdown_writer.h"
#include "tests/documents/doc_builders.h"
#include "tests/documents/markdown_doc_generator.h"
#include "tests/documents/markdown_normal_form.h"

namespace velmora::documents {
namespace {

using namespace testing;

// Looks at the node itself first and then at its children, depth first, so an image nested in a
// list, quote or table cell counts too. tripFailure uses the answer to choose its second check.
bool hasImage(const Json& node) {
  if (nodeType(node) == "image") return true;
  for (const Json& child : nodeContent(node)) {
    if (hasImage(child)) return true;
  }
  return false;
}

// The first place where two texts differ, with some context.
std::string firstDifference(const std::string& a, const std::string& b) {
  // The loop ends at the first unequal byte or at the end of the shorter text. If one text is a
  // prefix of the other, the reported place is the length of the shorter one.
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  // The test before subtracting matters because size_t would wrap below zero. With i = 100 the
  // excerpt covers bytes 40 to 199, and with i = 20 it starts at 0. The start is never past i,
  // which is at most the size of either text, so both substr calls stay in range.
  size_t from = i > 60 ? i - 60 : 0;
  return "\n  differs at " + std::to_string(i) + ":\n    got:  ..." + a.substr(from, 160) + "\n    want: ..." +
         b.substr(from, 160);
}

// Empty when the trip holds; otherwise what went wrong, with the evidence.
std::string tripFailure(const Json& doc) {
  std::string first = documentToMarkdown(doc);
  Json read = markdownToDocument(first);
  // The comparison is with the normal form and not with doc itself, because writing loses some
  // things on purpose. An underline mark, for example, has no Markdown here and cannot come back.
  Json expected = markdownNormalForm(doc);
  if (read != expected) {
    // The Markdown is wrapped in Json and dumped so that line breaks and trailing blanks show up
    // as escapes on one line. Setting VELMORA_MD_TRIP_VERBOSE to any value, even an empty one,
    // adds both documents in full.
    return "read back differs\n  doc:      " + doc.dump() + "\n  markdown: " + Json(first).dump() +
           firstDifference(read.dump(), expected.dump()) +
           (std::getenv("VELMORA_MD_TRIP_VERBOSE") ? "\n  read: " + read.dump() + "\n  want: " + expected.dump() : "");
  }
  // An image comes back as its literal text, which is then escaped: the
  // second Markdown differs, the document it reads as does not.
  std::string second = documentToMarkdown(read);
  // The conditional picks between two whole comparisons. With an image, the second Markdown is
  // read once more and the documents are compared; without one, the two Markdown texts must be
  // equal byte for byte.
  if (hasImage(doc) ? markdownToDocument(second) != read : second != first) {
    return "not a fixed point\n  doc:    " + doc.dump() + "\n  first:  " + Json(first).dump() +
           firstDifference(second, first) + (std::getenv("VELMORA_MD_TRIP_VERBOSE") ? "\n  second: " + Json(second).dump() : "");
  }
  // The tests compare this result with an empty string, so a failing trip prints its whole
  // explanation as the assertion message.
  return {};
}

// The default language becomes a JSON null, so the attribute is present but holds no string, and
// the fence is then written without a language.
Json cb(const std::string& code, Json language = nullptr) {
  return node("codeBlock", {t(code)}, Json{{"language", language}});
}
Json hr() { return node("horizontalRule"); }

struct TripCase {
  const char* name;
  Json doc;
  const char* markdown;  // the exact Markdown, or nullptr where only the trip is checked
};

// A backslash goes only where the character would act as syntax: "1. foo" is written as "1\. foo",
// while "snake_case 2 * 3" stays as it is. The line break inside "x\n===" is written as a blank,
// so the equals signs never get a line of their own and cannot turn x into a heading.
TEST(MarkdownRoundTrip, TextThatLooksLikeSyntaxStaysText) {
  const TripCase cases[] = {
      {"a bullet at the start", doc({p({t("* foo")})}), "\\* foo\n"},
      {"an ordered item at the start", doc({p({t("1. foo")}), p({t("2) bar")})}), "1\\. foo\n\n2\\) bar\n"},
      {"a heading at the start", doc({p({t("# foo")})}), "\\# foo\n"},
      {"a quote, a rule and an underline", doc({p({t("> a")}), p({t("***")}), p({t("x\n===")})}),
       "\\> a\n\n\\*\\*\\*\n\nx ===\n"},
      {"syntax after a hard break", doc({p({t("a"), br(), t("- b"), br(), t("# c"), br(), t("| d")})}),
       "a  \n\\- b  \n\\# c  \n\\| d\n"},
      {"inline punctuation", doc({p({t("a *b* _c_ `d` [e] ~f~ <g> &amp; snake_case 2 * 3")})}),
       "a \\*b\\* \\_c\\_ \\`d\\` \\[e] \\~f\\~ \\<g> \\&amp; snake_case 2 * 3\n"},
      {"a backslash survives every trip", doc({p({t("C:\\dir\\*.txt ends with \\")})}),
       "C:\\dir\\\\\\*.txt ends with \\\\\n"},
      {"addresses do not become links", doc({p({t("see www.x.org, http://x.io and a@b.co")})}),
       "see www\\.x.org, http\\://x.io and a<!---->@b.co\n"},
      {"a heading ending in #", doc({h(2, {t("Item #")}), h(1, {t("##")})}), "## Item \\#\n\n# \\##\n"},
      {"a table row and a delimiter row", doc({p({t("a | b"), br(), t("--|--")})}), "a | b  \n\\--|--\n"},
      {"an item marker inside an item", doc({ul({li({p({t("[ ] not a task")})}), li({p({t("2. x")})})})}),
       "- \\[ ] not a task\n- 2\\. x\n"},
  };
  for (const TripCase& c : cases) {
    // The trip alone would accept any spelling that reads back correctly, so the exact Markdown is
    // checked as a second step. Both checks are non-fatal, and the name tells which row failed.
    EXPECT_EQ(tripFailure(c.doc), "") << c.name;
    // Keep the null test: comparing a std::string with a null char pointer is undefined behaviour.
    if (c.markdown != nullptr) EXPECT_EQ(documentToMarkdown(c.doc), c.markdown) << c.name;
  }
}

// A fence must be longer than any backtick run in the code that could close it, so a line of three
// backticks gets a fence of four. A backtick fence cannot carry a backtick in its language, hence
// the tildes. In a span, "`x" gets a blank on both sides, which a Markdown reader strips again.
TEST(MarkdownRoundTrip, CodeKeepsItsText) {
  const TripCase cases[] = {
      {"a fence line inside a code block", doc({cb("before\n```\nafter", "md")}),
       "````md\nbefore\n```\nafter\n````\n"},
      {"a language with a backtick takes tildes", doc({cb("x", "a`b")}), "~~~a`b\nx\n~~~\n"},
      {"a code block does not grow a line on every trip", doc({cb("x\n")}), "```\nx\n\n```\n"},
      {"a code span holding a backtick", doc({p({t("a`b", {code()})})}), "``a`b``\n"},
      {"a code span starting with a backtick", doc({p({t("`x", {code()})})}), "`` `x ``\n"},
      {"a code span with a blank at both ends", doc({p({t("x", {}), t(" y ", {code()})})}), "x` y`\n"},
  };
  for (const TripCase& c : cases) {
    EXPECT_EQ(tripFailure(c.doc), "") << c.name;
    if (c.markdown != nullptr) EXPECT_EQ(documentToMarkdown(c.doc), c.markdown) << c.name;
  }
}

// Many expected texts guard against two blocks merging. A list next to another list switches its
// marker, "-" to "*" or "1." to "1)", since the same marker would continue the first list. A
// leading rule is "***" because "---" could open front matter. An empty item that has a sub-list
// gets "<p></p>" or "<!---->" as a placeholder to hold its first line.
TEST(MarkdownRoundTrip, StructureSurvives) {
  const TripCase cases[] = {
      {"rules around text are not front matter", doc({hr(), p({t("kept")}), hr(), p({t("end")})}),
       "***\n\nkept\n\n---\n\nend\n"},
      {"two paragraphs in one item", doc({ul({li({p({t("a")}), p({t("b")})})})}), "- a\n\n  b\n"},
      {"a rule after an item's text is no underline", doc({ul({li({p({t("a")}), hr()})})}), "- a\n\n  ---\n"},
      {"an empty task item stays a task", doc({taskList({taskItem(false, {p()}), taskItem(true, {p({t("x")})})})}),
       "- [ ] \n- [x] x\n"},
      {"an empty task item at the end", doc({taskList({taskItem(true, {p({t("x")})}), taskItem(false, {p()})})}),
       "- [x] x\n- [ ] \n"},
      {"adjacent lists keep apart", doc({ul({li({p({t("a")})})}), taskList({taskItem(false, {p({t("b")})})}),
                                        ol({li({p({t("c")})})}), ol({li({p({t("d")})})})}),
       "- a\n\n* [ ] b\n\n1. c\n\n1) d\n"},
      {"a sub-list of an empty item stays in that item",
       doc({ul({li({p({t("a")})}), li({p(), ul({li({p({t("b")})})})})})}), "- a\n- <p></p>\n\n  - b\n"},
      {"a sub-list of an empty task item", doc({taskList({taskItem(false, {p(), taskList({taskItem(true, {p({t("b")})})})})})}),
       "- [ ] <!---->\n\n  - [x] b\n"},
      {"an empty sub-item after text", doc({ul({li({p({t("a")}), ul({li({p()})})})})}), "- a\n\n  -\n"},
      {"text after a sub-list is the item's", doc({ul({li({p({t("a")}), ul({li({p({t("b")})})}), p({t("c")})})})}),
       "- a\n  - b\n\n  c\n"},
      {"a callout starting with a list", doc({node("callout", {ul({li({p({t("x")})})})}, Json{{"emoji", "#"}})}),
       "> \\#\n> \n> - x\n"},
      {"a toggle with an empty summary is no rule",
       doc({node("details", {node("detailsSummary"), node("detailsContent", {p({t("body")})})})}), "body\n"},
      {"a hard break in a heading", doc({h(1, {t("a"), br(), t("b")})}), "# a<br>b\n"},
      {"two hard breaks in a row", doc({p({t("a"), br(), br(), t("b")})}), "a  \n\\\nb\n"},
  };
  for (const TripCase& c : cases) {
    EXPECT_EQ(tripFailure(c.doc), "") << c.name;
    if (c.markdown != nullptr) EXPECT_EQ(documentToMarkdown(c.doc), c.markdown) << c.name;
  }
}

// Asterisks cannot open emphasis between a letter and punctuation, so "x" followed by bold ".y"
// falls back to strong tags. The exclamation mark before a link is escaped, or the link would read
// as an image. Underline is dropped before runs are joined, which is why bold "a" and bold
// underlined "b" give one "**ab**".
TEST(MarkdownRoundTrip, MarksReadBackOnTheirText) {
  const TripCase cases[] = {
      {"a bold word before a bold italic word", doc({p({t("a", {bold()}), t(" b", {bold(), italic()})})}),
       "**a** ***b***\n"},
      {"emphasis that starts with punctuation inside a word", doc({p({t("x"), t(".y", {bold()})})}),
       "x<strong>.y</strong>\n"},
      {"bold code right after a letter", doc({p({t("a"), t("b", {bold(), code()})})}),
       "a<strong>`b`</strong>\n"},
      {"italic then bold with nothing between", doc({p({t("a", {italic()}), t("b", {bold()})})}),
       "<em>a</em>**b**\n"},
      {"a link after an exclamation mark", doc({p({t("wow!"), t("site", {link("https://x.io")})})}),
       "wow\\![site](https://x.io)\n"},
      {"a link target with blanks and brackets", doc({p({t("a", {link("https://x.io/a b(c)")})})}),
       "[a](<https://x.io/a%20b(c)>)\n"},
      {"dropped marks do not split a run", doc({p({t("a", {bold()}), t("b", {bold(), underline()})})}), "**ab**\n"},
  };
  for (const TripCase& c : cases) {
    EXPECT_EQ(tripFailure(c.doc), "") << c.name;
    if (c.markdown != nullptr) EXPECT_EQ(documentToMarkdown(c.doc), c.markdown) << c.name;
  }
}

// Failing inputs the generator found, kept as they were reduced.
TEST(MarkdownRoundTrip, FoundByTheGenerator) {
  // The literal is split after \xA0 because a hex escape takes every hex digit that follows, and
  // the letter a is one. The text has a no-break space on each side of the letter.
  const Json cases[] = {
      doc({p({t("\xC2\xA0" "a\xC2\xA0")})}),
  };
  for (const Json& c : cases) EXPECT_EQ(tripFailure(c), "");
}

// The fallback covers only an unset variable. A value without leading digits gives 0, as strtoull
// does when it finds no number.
uint64_t envNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value == nullptr ? fallback : std::strtoull(value, nullptr, 10);
}

// A bounded run here; a long one by hand with
// VELMORA_MD_TRIP_CASES=1000000 VELMORA_MD_TRIP_SEED=<first seed>.
TEST(MarkdownRoundTrip, HoldsForGeneratedDocuments) {
  const uint64_t cases = envNumber("VELMORA_MD_TRIP_CASES", 400);
  const uint64_t seed = envNumber("VELMORA_MD_TRIP_SEED", 1);
  int failures = 0;
  uint64_t tried = 0;
  // Five failures end the run early, so a broken writer does not flood the log. Every seed gets
  // its own generator, so a reported seed can be run alone by passing it as the first seed with a
  // case count of 1.
  for (uint64_t s = seed; s < seed + cases && failures < 5; ++s, ++tried) {
    std::string failure = tripFailure(DocGenerator(s).document());
    if (!failure.empty()) {
      ++failures;
      // ADD_FAILURE does not leave the test, so the loop goes on to the next seed.
      ADD_FAILURE() << "seed " << s << ": " << failure;
    }
  }
  // This prints the seeds really tried, which is fewer than asked for after an early stop. The
  // cast matches %llu on platforms where uint64_t is unsigned long.
  std::printf("%llu generated documents\n", static_cast<unsigned long long>(tried));
}

}  // namespace
}  // namespace velmora::documents
