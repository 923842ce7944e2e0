// What a document looks like after a trip through Markdown: the one place
// that lists everything the trip may change. markdownToDocument(
// documentToMarkdown(D)) must equal markdownNormalForm(D), and nothing else
// may differ.
//
// What the format does not carry:
//  1. Marks: task highlights, text colour, background colour and underline
//     are dropped. Links keep only their target, percent-encoded the way the
//     reader encodes it; a link without a target, or to a scheme the reader
//     refuses, is plain text.
//  2. Attributes: an ordered list starts at 1 with no type; table cells lose
//     spans, widths, alignment, fill and borders; a code block's language is
//     its first word.
//  3. Pictures: an image becomes the paragraph "![alt]()" (alt "image" when
//     empty), as the reader never makes pictures.
//  4. Callouts are quotes whose first paragraph starts with the emoji and a
//     space (the emoji stands alone before any other first block); a toggle
//     is its summary as a bold paragraph followed by its content.
//  5. Tables: the first row is the header row (empty cells when it does not
//     start with a header cell), rows are padded to the widest, each cell is
//     one paragraph (its paragraphs joined by a space, breaks as spaces).
//  6. Mentions are their "@label" text.
// What the reader does to text:
//  7. White space (space, tab, line feed, carriage return, form feed) runs
//     collapse to one space, which is dropped at the start of a paragraph,
//     after a hard break and at the end; code text the same, and line feeds
//     in code spans are spaces. Carriage returns in code blocks become line
//     feeds.
//  8. Empty paragraphs disappear (a container left empty holds one empty
//     paragraph, as the editor's schema requires).
// What the writer's fixed rules do:
//  9. White space at the edges of a bold, italic or strike run loses those
//     marks (emphasis cannot begin or end with a blank).
// 10. Hard breaks before the first or after the last text of a paragraph are
//     dropped; in a table cell every break is a space.
// 11. In a code block that stands at the left margin (not in a quote or a
//     list), runs of more than one empty line become one, as the writer's
//     final collapsing of blank lines reaches them.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/json.h"
#include "app/documents/document_model.h"
#include "app/documents/html_rules.h"

namespace velmora::documents::testing {

namespace normal_form_detail {

inline bool readerSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

inline std::string hrefAsRead(std::string_view href) {
  static constexpr std::string_view kSafe = "!#$%&'()*+,-./:;=?@_~";
  std::string out;
  for (char c : href) {
    auto u = static_cast<unsigned char>(c);
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (alnum || (u < 0x80 && kSafe.find(c) != std::string_view::npos)) {
      out += c;
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", u);
      out += buf;
    }
  }
  return out;
}

// The HTML step replaces controls (other than tab, line feed, carriage
// return and form feed), NUL and non-characters with U+FFFD.
inline std::string readerChars(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    bool bad = cp == 0 || (cp <= 0x8) || cp == 0xB || (cp >= 0xE && cp <= 0x1F) || (cp >= 0x7F && cp <= 0x9F) ||
               (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE;
    if (bad) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}

inline std::string lineEndings(std::string_view s, bool toSpace) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      c = '\n';
    }
    out += (c == '\n' && toSpace) ? ' ' : c;
  }
  return out;
}

// One text run or break while the inline content is normalised.
struct Run {
  bool hardBreak = false;
  std::string text;
  Json marks = Json::array();  // in order, as the reader writes them
};

inline Json keptMarks(const Json& node, bool addBold) {
  Json marks = Json::array();
  for (const Json& mark : nodeMarks(node)) {
    std::string_view type = nodeType(mark);
    if (type == "link") {
      std::string href = attrString(markAttr(mark, "href"));
      if (href.empty()) continue;
      std::string read = hrefAsRead(href);
      if (!rules::isAllowedUri(read)) continue;
      marks.push_back(makeMark("link", Json{{"href", read}}));
    } else if (type == "bold" || type == "italic" || type == "strike" || type == "code") {
      marks.push_back(makeMark(type));
    }
  }
  if (addBold) marks.push_back(makeMark("bold"));
  return normalizeMarks(marks);
}

inline bool hasMark(const Json& marks, std::string_view type) {
  for (const Json& m : marks) {
    if (nodeType(m) == type) return true;
  }
  return false;
}

inline Json withoutEmphasis(const Json& marks) {
  Json out = Json::array();
  for (const Json& m : marks) {
    std::string_view type = nodeType(m);
    if (type != "bold" && type != "italic" && type != "strike") out.push_back(m);
  }
  return out;
}

enum class Mode { kBlock, kHeading, kCell };

// Inline nodes after the trip; `lead` is plain text in front (a callout's emoji).
inline Json normalInline(const Json& content, Mode mode, bool addBold = false, std::string lead = {}) {
  std::vector<Run> runs;
  auto push = [&runs](Run r) {
    if (!r.hardBreak && r.text.empty()) return;
    if (!runs.empty() && !runs.back().hardBreak && !r.hardBreak && runs.back().marks == r.marks) {
      runs.back().text += r.text;
    } else {
      runs.push_back(std::move(r));
    }
  };
  if (!lead.empty()) push(Run{false, readerChars(lead), Json::array()});
  for (const Json& node : content) {
    std::string_view type = nodeType(node);
    if (type == "text") {
      Json marks = keptMarks(node, addBold);
      bool code = hasMark(marks, "code");
      push(Run{false, readerChars(lineEndings(nodeText(node), code || mode != Mode::kBlock)), marks});
    } else if (type == "taskMention") {
      const Json& label = nodeAttr(node, "label");
      Json marks = addBold ? Json::array({makeMark("bold")}) : Json::array();
      push(Run{false, readerChars("@" + (label.is_string() ? label.get<std::string>() : std::string("task"))), marks});
    } else if (type == "hardBreak") {
      if (mode == Mode::kCell) {
        push(Run{false, " ", addBold ? Json::array({makeMark("bold")}) : Json::array()});
      } else {
        push(Run{true, {}, Json::array()});
      }
    }
  }
  // Blanks at the edges of emphasis move outside it.
  std::vector<Run> split;
  for (Run& r : runs) {
    bool emphasis = hasMark(r.marks, "bold") || hasMark(r.marks, "italic") || hasMark(r.marks, "strike");
    if (r.hardBreak || !emphasis || hasMark(r.marks, "code")) {
      split.push_back(std::move(r));
      continue;
    }
    size_t b = 0;
    size_t e = r.text.size();
    while (b < e && readerSpace(r.text[b])) ++b;
    while (e > b && readerSpace(r.text[e - 1])) --e;
    Json plain = withoutEmphasis(r.marks);
    if (b > 0) split.push_back(Run{false, r.text.substr(0, b), plain});
    if (e > b) split.push_back(Run{false, r.text.substr(b, e - b), r.marks});
    if (e < r.text.size()) split.push_back(Run{false, r.text.substr(e), plain});
  }
  // Breaks outside the text go (a heading writes them as tags and keeps them).
  if (mode == Mode::kBlock) {
    auto hasText = [](const Run& r) {
      if (r.hardBreak) return false;
      for (char c : r.text) {
        if (!readerSpace(c)) return true;
      }
      return false;
    };
    size_t first = 0;
    while (first < split.size() && !hasText(split[first])) ++first;
    size_t last = split.size();
    while (last > first && !hasText(split[last - 1])) --last;
    std::vector<Run> kept;
    for (size_t i = 0; i < split.size(); ++i) {
      if (split[i].hardBreak && (i < first || i >= last)) continue;
      kept.push_back(std::move(split[i]));
    }
    split = std::move(kept);
  }
  // The reader's white space: runs collapse to their first character's marks.
  Json out = Json::array();
  bool lineStart = true;  // block start or right after a break
  bool lastWasSpace = false;
  for (Run& r : split) {
    if (r.hardBreak) {
      // A blank before a break goes with it ("  \n").
      if (!out.empty() && nodeType(out.back()) == "text" && !hasMark(nodeMarks(out.back()), "code")) {
        std::string before(nodeText(out.back()));
        if (!before.empty() && before.back() == ' ') before.pop_back();
        if (before.empty()) {
          out.erase(out.end() - 1);
        } else {
          out.back()["text"] = before;
        }
      }
      out.push_back(makeNode("hardBreak"));
      lineStart = true;
      lastWasSpace = false;
      continue;
    }
    std::string text;
    for (size_t i = 0; i < r.text.size(); ++i) {
      char c = r.text[i];
      if (c == '\0') {
        text += "\xEF\xBF\xBD";
        lineStart = false;
        lastWasSpace = false;
        continue;
      }
      if (readerSpace(c)) {
        if (lineStart || lastWasSpace) continue;
        text += ' ';
        lastWasSpace = true;
        continue;
      }
      text += c;
      lineStart = false;
      lastWasSpace = false;
    }
    if (!text.empty()) out.push_back(makeText(text, r.marks));
  }
  // Trailing white space of the last text goes.
  if (!out.empty() && nodeType(out.back()) == "text") {
    std::string text(nodeText(out.back()));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (text.empty()) {
      out.erase(out.end() - 1);
    } else {
      out.back()["text"] = text;
    }
  }
  mergeAdjacentText(out);
  return out;
}

inline Json paragraphOf(Json inlines) { return makeNode("paragraph", std::move(inlines)); }

inline std::string collapseCodeLines(const std::string& code) {
  // The code between its fence lines, as the final collapsing leaves it.
  std::string framed = "\n" + code + "\n";
  std::string out;
  size_t run = 0;
  for (char c : framed) {
    if (c == '\n') {
      if (++run > 2) continue;
    } else {
      run = 0;
    }
    out += c;
  }
  return out.substr(1, out.size() - 2);
}

struct Where {
  bool margin = true;  // lines carry no prefix (not in a quote or a list)
};

inline void normalBlocks(const Json& blocks, Where where, Json& out);

inline Json filled(Json blocks) {
  if (blocks.empty()) blocks.push_back(makeNode("paragraph"));
  return blocks;
}

inline Json normalItem(const Json& item) {
  Json children = Json::array();
  normalBlocks(nodeContent(item), Where{false}, children);
  if (children.empty() || nodeType(children[0]) != "paragraph") children.insert(children.begin(), makeNode("paragraph"));
  if (nodeType(item) == "taskItem") {
    const Json& checked = nodeAttr(item, "checked");
    return makeNode("taskItem", std::move(children), Json{{"checked", checked.is_boolean() && checked.get<bool>()}});
  }
  return makeNode("listItem", std::move(children));
}

inline Json normalCell(const Json& cell, bool header) {
  Json inlines = Json::array();
  bool first = true;
  for (const Json& block : nodeContent(cell)) {
    if (nodeType(block) != "paragraph") continue;
    Json part = normalInline(nodeContent(block), Mode::kCell);
    if (part.empty()) continue;
    if (!first) inlines.push_back(makeText(" "));
    first = false;
    for (Json& n : part) inlines.push_back(std::move(n));
  }
  // Joining may leave text runs to merge and spaces to collapse.
  Json joined = normalInline(inlines, Mode::kCell);
  Json content = Json::array({paragraphOf(std::move(joined))});
  return makeNode(header ? "tableHeader" : "tableCell", std::move(content));
}

inline Json normalTable(const Json& table) {
  const Json& rows = nodeContent(table);
  size_t columns = 0;
  for (const Json& row : rows) columns = std::max(columns, nodeContent(row).size());
  const Json& firstRow = rows.empty() ? Json::array() : nodeContent(rows[0]);
  bool hasHeader = !firstRow.empty() && nodeType(firstRow[0]) == "tableHeader";
  auto rowOf = [&](const Json* row, bool header) {
    Json cells = Json::array();
    size_t n = row == nullptr ? 0 : nodeContent(*row).size();
    for (size_t i = 0; i < columns; ++i) {
      cells.push_back(i < n ? normalCell(nodeContent(*row)[i], header)
                            : makeNode(header ? "tableHeader" : "tableCell", Json::array({makeNode("paragraph")})));
    }
    return makeNode("tableRow", std::move(cells));
  };
  Json out = Json::array();
  out.push_back(rowOf(hasHeader ? &rows[0] : nullptr, true));
  for (size_t i = hasHeader ? 1 : 0; i < rows.size(); ++i) out.push_back(rowOf(&rows[i], false));
  return makeNode("table", std::move(out));
}

inline void normalBlock(const Json& node, Where where, Json& out) {
  std::string_view type = nodeType(node);
  if (type == "paragraph") {
    Json inlines = normalInline(nodeContent(node), Mode::kBlock);
    if (!inlines.empty()) out.push_back(paragraphOf(std::move(inlines)));
  } else if (type == "heading") {
    int level = nodeAttr(node, "level").is_number() ? nodeAttr(node, "level").get<int>() : 1;
    out.push_back(makeNode("heading", normalInline(nodeContent(node), Mode::kHeading), Json{{"level", level}}));
  } else if (type == "blockquote") {
    Json inner = Json::array();
    normalBlocks(nodeContent(node), Where{false}, inner);
    out.push_back(makeNode("blockquote", filled(std::move(inner))));
  } else if (type == "bulletList" || type == "orderedList" || type == "taskList") {
    Json items = Json::array();
    for (const Json& item : nodeContent(node)) items.push_back(normalItem(item));
    out.push_back(makeNode(type, std::move(items)));
  } else if (type == "codeBlock") {
    std::string code;
    for (const Json& t : nodeContent(node)) code += nodeText(t);
    code = readerChars(lineEndings(code, false));
    if (where.margin) code = collapseCodeLines(code);
    Json language = nullptr;
    const Json& lang = nodeAttr(node, "language");
    if (lang.is_string()) {
      std::string clean = readerChars(lang.get_ref<const std::string&>());
      std::string_view l = clean;
      size_t b = l.find_first_not_of(" \t\n\r\f\v");
      if (b != std::string_view::npos) {
        size_t e = l.find_first_of(" \t\n\r\f\v", b);
        language = std::string(l.substr(b, e == std::string_view::npos ? std::string_view::npos : e - b));
      }
    }
    Json content = code.empty() ? Json::array() : Json::array({makeText(code)});
    out.push_back(makeNode("codeBlock", std::move(content), Json{{"language", language}}));
  } else if (type == "horizontalRule") {
    out.push_back(makeNode("horizontalRule"));
  } else if (type == "image") {
    std::string alt = readerChars(lineEndings(attrString(nodeAttr(node, "alt")), true));
    Json text = Json::array({makeText("![" + (alt.empty() ? std::string("image") : alt) + "]()")});
    out.push_back(paragraphOf(normalInline(text, Mode::kBlock)));
  } else if (type == "callout") {
    const Json& emoji = nodeAttr(node, "emoji");
    std::string head = emoji.is_string() ? emoji.get<std::string>() : std::string("\xF0\x9F\x92\xA1");
    const Json& blocks = nodeContent(node);
    Json inner = Json::array();
    if (!blocks.empty() && nodeType(blocks[0]) == "paragraph") {
      Json first = normalInline(nodeContent(blocks[0]), Mode::kBlock, false, head + " ");
      if (!first.empty()) inner.push_back(paragraphOf(std::move(first)));
      Json rest = Json::array();
      for (size_t i = 1; i < blocks.size(); ++i) rest.push_back(blocks[i]);
      normalBlocks(rest, Where{false}, inner);
    } else {
      Json first = normalInline(Json::array(), Mode::kBlock, false, head);
      if (!first.empty()) inner.push_back(paragraphOf(std::move(first)));
      normalBlocks(blocks, Where{false}, inner);
    }
    out.push_back(makeNode("blockquote", filled(std::move(inner))));
  } else if (type == "details") {
    for (const Json& child : nodeContent(node)) {
      if (nodeType(child) == "detailsSummary") {
        Json summary = normalInline(nodeContent(child), Mode::kBlock, true);
        if (!summary.empty()) out.push_back(paragraphOf(std::move(summary)));
      } else if (nodeType(child) == "detailsContent") {
        normalBlocks(nodeContent(child), where, out);
      }
    }
  } else if (type == "table") {
    if (!nodeContent(node).empty()) out.push_back(normalTable(node));
  }
}

inline void normalBlocks(const Json& blocks, Where where, Json& out) {
  for (const Json& block : blocks) normalBlock(block, where, out);
}

}  // namespace normal_form_detail

inline Json markdownNormalForm(const Json& doc) {
  Json blocks = Json::array();
  normal_form_detail::normalBlocks(nodeContent(doc), normal_form_detail::Where{true}, blocks);
  return Json{{"type", "doc"}, {"content", normal_form_detail::filled(std::move(blocks))}};
}

}  // namespace velmora::documents::testing
