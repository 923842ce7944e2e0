// Random documents of every shape the editor's schema allows, for the Markdown
// round-trip property: every node type at random depth, text drawn from all
// ASCII punctuation, letters, digits, white space and a few Unicode
// characters (Cyrillic, CJK, emoji, no-break and wide spaces), random marks.
// Deterministic for a seed.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/core/json.h"
#include "app/documents/document_model.h"

namespace velmora::documents::testing {

// Builds a document as a JSON tree from the outside in: document() asks block() for one to five
// top-level blocks, and block() reaches itself again through item() and blocks() with a growing
// depth, until at depth 3 it draws just paragraphs, headings and code blocks. Inline content comes
// from inlines(), which pairs text from word() with marks(). Each choice goes through pick(),
// which advances the one engine rng_, so the order of calls shapes the result, and a second
// document() on the same object continues the sequence instead of repeating it.
class DocGenerator {
 public:
  explicit DocGenerator(uint64_t seed) : rng_(seed) {}

  Json document() {
    Json blocks = Json::array();
    int n = pick(1, 5);
    for (int i = 0; i < n; ++i) blocks.push_back(block(0));
    return Json{{"type", "doc"}, {"content", std::move(blocks)}};
  }

 private:
  // Both ends are included, so a pick that indexes an array must stop at its size minus one.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(int percent) { return pick(1, 100) <= percent; }

  // Returns a string, not a char, because the Unicode entries are UTF-8 sequences of up to four
  // bytes. The thresholds are cumulative: 40% letters, 8% digits, 27% punctuation, 13% spaces, 2%
  // tabs, 2% line feeds and 8% from kUnicode, whose eleven entries match pick(0, 10).
  std::string character() {
    static const char* kUnicode[] = {"\xC3\xA9", "\xD0\xB6", "\xE4\xB8\xAD", "\xF0\x9F\x92\xA1", "\xC2\xA0",
                                     "\xE2\x80\x83", "\xE3\x80\x80", "\xE2\x80\x94", "\xC2\xAB", "\x0B", "\x0C"};
    static const std::string kPunct = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    int kind = pick(1, 100);
    if (kind <= 40) return std::string(1, static_cast<char>('a' + pick(0, 25)));
    if (kind <= 48) return std::string(1, static_cast<char>('0' + pick(0, 9)));
    if (kind <= 75) return std::string(1, kPunct[static_cast<size_t>(pick(0, static_cast<int>(kPunct.size()) - 1))]);
    if (kind <= 88) return " ";
    if (kind <= 90) return "\t";
    if (kind <= 92) return "\n";
    return kUnicode[pick(0, 10)];
  }

  // Never empty, but may be nothing except white space. The pieces stay in a vector until the end
  // so that the inserted syntax cannot split a multi-byte character; the insertion point n means
  // after the last one. That piece comes on top of maxLength.
  std::string word(int maxLength = 8) {
    std::vector<std::string> chars;
    int n = pick(1, maxLength);
    for (int i = 0; i < n; ++i) chars.push_back(character());
    // A few fixed pieces of syntax that random characters rarely spell.
    static const char* kSyntax[] = {"# ", "- ", "1. ", "> ", "```", "~~~", "***", "---", "www.x.io", "a@b.co",
                                    "http://x.io", "<div>", "&amp;", "[a](b)", "|-|", "==", "\\", "![x](y)"};
    if (chance(15)) chars.insert(chars.begin() + pick(0, n), kSyntax[pick(0, 17)]);
    std::string out;
    for (const std::string& c : chars) out += c;
    return out;
  }

  // Each mark is drawn on its own, so combinations such as code with bold and a link occur.
  Json marks() {
    Json out = Json::array();
    if (chance(25)) out.push_back(makeMark("bold"));
    if (chance(25)) out.push_back(makeMark("italic"));
    if (chance(12)) out.push_back(makeMark("strike"));
    if (chance(12)) out.push_back(makeMark("code"));
    if (chance(10)) {
      // The empty target and the javascript: one are here because the normal form expects such
      // links to come back as plain text; the blank and the non-ASCII letter exercise
      // percent-encoding.
      static const char* kHrefs[] = {"https://example.com/a?b=1&c=2", "page.html", "mailto:a@b.co", "javascript:x()",
                                     "https://x.io/a b", "https://x.io/(p)", "", "#top", "https://x.io/\xC3\xA9"};
      out.push_back(makeMark("link", Json{{"href", kHrefs[pick(0, 8)]}}));
    }
    if (chance(8)) out.push_back(makeMark("underline"));
    if (chance(8)) out.push_back(makeMark("highlight", Json{{"color", "#ff0"}}));
    if (chance(8)) out.push_back(makeMark("textStyle", Json{{"color", "#f00"}}));
    if (chance(8)) out.push_back(makeMark("taskHighlight", Json{{"taskId", "t1"}, {"markId", "m1"}}));
    return out;
  }

  // May return an empty array, which gives empty paragraphs and headings. With breaks false, the
  // 14% of draws that go to hard breaks and mentions become text as well.
  Json inlines(bool breaks = true) {
    Json out = Json::array();
    int n = pick(0, 5);
    for (int i = 0; i < n; ++i) {
      int kind = pick(1, 100);
      if (breaks && kind <= 8) {
        out.push_back(makeNode("hardBreak"));
      } else if (breaks && kind <= 14) {
        out.push_back(makeNode("taskMention", Json::array(), Json{{"taskId", "t1"}, {"label", word(6)}}));
      } else {
        out.push_back(makeText(word(), marks()));
      }
    }
    mergeAdjacentText(out);
    return out;
  }

  Json paragraph() { return makeNode("paragraph", inlines()); }

  // The first child is a paragraph whatever follows, which normalItem() in the normal form also
  // guarantees.
  Json item(std::string_view type, int depth) {
    Json content = Json::array({paragraph()});
    int more = depth < 3 ? pick(0, 2) : 0;
    for (int i = 0; i < more; ++i) content.push_back(block(depth + 1));
    if (type == "taskItem") return makeNode("taskItem", std::move(content), Json{{"checked", chance(50)}});
    return makeNode("listItem", std::move(content));
  }

  // Passing depth + 1 is what ends the recursion: each container's children sit one level deeper.
  Json blocks(int depth, int lo, int hi) {
    Json out = Json::array();
    int n = pick(lo, hi);
    for (int i = 0; i < n; ++i) out.push_back(block(depth + 1));
    return out;
  }

  // The thresholds are cumulative, and the first three kinds hold no blocks. Limiting the draw to
  // 1..40 at depth 3 therefore stops nesting, and leaves 28 in 40 paragraphs, 6 in 40 headings and
  // 6 in 40 code blocks. A new container kind has to stay above 40.
  Json block(int depth) {
    int kind = depth >= 3 ? pick(1, 40) : pick(1, 100);
    if (kind <= 28) return paragraph();
    if (kind <= 34) return makeNode("heading", inlines(), Json{{"level", pick(1, 6)}});
    if (kind <= 40) {
      std::string code;
      int lines = pick(0, 4);
      // word() can itself contain line feeds, so the code may have more lines than were drawn,
      // including empty ones.
      for (int i = 0; i < lines; ++i) code += (i > 0 ? "\n" : "") + word(10);
      static const char* kLanguages[] = {"js", "c++", "", "a b", "x`y", "\\&amp;"};
      Json language = chance(50) ? Json(kLanguages[pick(0, 5)]) : Json(nullptr);
      // With no lines drawn the block gets no children, not a text node with an empty string.
      Json content = code.empty() ? Json::array() : Json::array({makeText(code)});
      return makeNode("codeBlock", std::move(content), Json{{"language", language}});
    }
    if (kind <= 46) return makeNode("blockquote", blocks(depth, 1, 3));
    if (kind <= 62) {
      static const char* kLists[] = {"bulletList", "orderedList", "taskList"};
      std::string type = kLists[pick(0, 2)];
      Json items = Json::array();
      int n = pick(1, 3);
      for (int i = 0; i < n; ++i) items.push_back(item(type == "taskList" ? "taskItem" : "listItem", depth));
      return makeNode(type, std::move(items), type == "orderedList" ? Json{{"start", pick(1, 12)}} : Json::object());
    }
    if (kind <= 67) return makeNode("horizontalRule");
    if (kind <= 72) {
      Json alt = chance(70) ? Json(word()) : Json(nullptr);
      return makeNode("image", Json::array(), Json{{"src", "velmora-image://abc"}, {"alt", alt}});
    }
    if (kind <= 80) {
      Json summaryText = Json::array();
      for (int i = pick(0, 2); i > 0; --i) summaryText.push_back(makeText(word(), marks()));
      mergeAdjacentText(summaryText);
      return makeNode("details",
                      Json::array({makeNode("detailsSummary", std::move(summaryText)),
                                   makeNode("detailsContent", blocks(depth, 1, 2))}),
                      Json{{"open", chance(50)}});
    }
    if (kind <= 88) {
      static const char* kEmoji[] = {"\xF0\x9F\x92\xA1", "!", "#", "", " ", "*"};
      return makeNode("callout", blocks(depth, 1, 2), Json{{"emoji", kEmoji[pick(0, 5)]}});
    }
    // Table cells hold paragraphs: a cell is one line of the format.
    Json rows = Json::array();
    int rowCount = pick(1, 3);
    int columns = pick(1, 3);
    bool header = chance(60);
    for (int r = 0; r < rowCount; ++r) {
      Json cells = Json::array();
      // One row in five draws its own width, so tables can be ragged and the padding to the widest
      // row gets exercised.
      int n = chance(80) ? columns : pick(1, 3);
      for (int c = 0; c < n; ++c) {
        Json content = Json::array();
        for (int p = pick(1, 2); p > 0; --p) content.push_back(paragraph());
        cells.push_back(makeNode(header && r == 0 ? "tableHeader" : "tableCell", std::move(content)));
      }
      rows.push_back(makeNode("tableRow", std::move(cells)));
    }
    return makeNode("table", std::move(rows));
  }

  // Adding, removing or reordering a draw changes everything generated after it for the same seed.
  // The standard leaves the distribution's algorithm to the library, so a seed need not give the
  // same document on another toolchain.
  std::mt19937_64 rng_;
};

}  // namespace velmora::documents::testing
