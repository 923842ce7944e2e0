#include "app/documents/markdown_writer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/documents/document_model.h"
#include "app/documents/markdown_escape.h"
#include "app/documents/markdown_inline.h"
#include "app/documents/text_util.h"
#include "app/records/project.h"

namespace velmora::documents {

namespace {

using markdown::InlineMode;
using markdown::InlineOptions;

// Stored documents come from the editor and are shallow; this only keeps a
// malformed one from exhausting the stack.
constexpr int kMaxDepth = 1000;

struct Context {
  int depth = 0;
  bool inCell = false;   // a table cell: everything on one line
  bool inQuote = false;  // inside a quote or callout
  Context deeper() const { return Context{depth + 1, inCell, inQuote}; }
  Context quoted() const { return Context{depth + 1, inCell, true}; }
};

// The marker character of the list that a run of blocks ended with (0 when
// the last block was not a list). A list right after a list with the same
// marker would merge with it, so the second one takes the other marker.
struct ListRun {
  char marker = 0;
};

std::string writeBlock(const Json& node, Context cx, ListRun& run);

bool isList(std::string_view type) { return type == "bulletList" || type == "orderedList" || type == "taskList"; }

// Blocks with every toggle replaced by its summary (a paragraph in bold) and
// its content, which is what the toggle reads back as.
void flattenDetails(const Json& blocks, Json& out) {
  for (const Json& block : blocks) {
    if (nodeType(block) != "details") {
      out.push_back(block);
      continue;
    }
    const Json* summary = nullptr;
    const Json* body = nullptr;
    for (const Json& child : nodeContent(block)) {
      if (nodeType(child) == "detailsSummary" && summary == nullptr) summary = &child;
      if (nodeType(child) == "detailsContent" && body == nullptr) body = &child;
    }
    if (summary != nullptr) {
      Json inlines = Json::array();
      for (const Json& node : nodeContent(*summary)) {
        Json bolded = node;
        if (nodeType(node) == "text") {
          Json marks = nodeMarks(node);
          marks.push_back(makeMark("bold"));
          bolded = makeText(std::string(nodeText(node)), std::move(marks));
        }
        inlines.push_back(std::move(bolded));
      }
      out.push_back(makeNode("paragraph", std::move(inlines)));
    }
    if (body != nullptr) flattenDetails(nodeContent(*body), out);
  }
}

std::vector<std::string_view> splitLines(std::string_view s) {
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (true) {
    size_t nl = s.find('\n', pos);
    if (nl == std::string_view::npos) {
      lines.push_back(s.substr(pos));
      return lines;
    }
    lines.push_back(s.substr(pos, nl - pos));
    pos = nl + 1;
  }
}

void appendPrefixed(std::string& out, std::string_view s, std::string_view prefix) {
  bool first = true;
  for (std::string_view line : splitLines(s)) {
    if (!first) out += '\n';
    first = false;
    out += prefix;
    out += line;
  }
}

std::string prefixLines(std::string_view s, std::string_view prefix) {
  std::string out;
  out.reserve(s.size() + 8);
  appendPrefixed(out, s, prefix);
  return out;
}

// Indents every line that holds something; empty lines stay empty.
std::string indentLines(std::string_view s, std::string_view indent) {
  std::string out;
  out.reserve(s.size() + 8);
  bool first = true;
  for (std::string_view line : splitLines(s)) {
    if (!first) out += '\n';
    first = false;
    if (!line.empty()) {
      out += indent;
      out += line;
    }
  }
  return out;
}

// An empty task item must keep the blank after its box, or it reads back as
// the text "[ ]"; trims at the end of a block leave that one blank in place.
bool endsWithEmptyTaskMarker(std::string_view s) {
  size_t lineStart = s.rfind('\n');
  std::string_view line = s.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '>')) line.remove_prefix(1);
  if (line.size() < 5) return false;
  char bullet = line[0];
  return (bullet == '-' || bullet == '*') && line[1] == ' ' && line[2] == '[' &&
         (line[3] == ' ' || line[3] == 'x') && line[4] == ']' && line.size() == 5;
}

std::string trimEndKeepingTaskMarker(std::string_view s) {
  std::string out = text::trimEnd(s);
  if (endsWithEmptyTaskMarker(out)) out += ' ';
  return out;
}

std::string paragraph(const Json& content, Context cx, std::string_view lead = {}) {
  InlineOptions options;
  options.mode = cx.inCell ? InlineMode::kCell : InlineMode::kBlock;
  options.lead = lead;
  return markdown::writeInline(content, options);
}

std::string writeBlocks(const Json& blocks, Context cx, ListRun& run) {
  std::string out;
  for (const Json& block : blocks) {
    std::string md = writeBlock(block, cx, run);
    if (md.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += md;
  }
  return out;
}

std::string writeBlocks(const Json& blocks, Context cx) {
  ListRun run;
  return writeBlocks(blocks, cx, run);
}

// An item marker with nothing after it cannot interrupt a paragraph: right
// after text it would read as a setext underline or as more text.
bool startsWithEmptyItem(std::string_view list) {
  std::string_view line = list.substr(0, list.find('\n'));
  while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
  if (line == "-" || line == "*") return true;
  size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  return digits > 0 && digits + 1 == line.size() && (line.back() == '.' || line.back() == ')');
}

char listMarker(std::string_view type, const ListRun& run) {
  if (type == "orderedList") return run.marker == '.' ? ')' : '.';
  return run.marker == '-' ? '*' : '-';
}

std::string writeList(const Json& list, std::string_view indent, Context cx, char marker) {
  const bool ordered = nodeType(list) == "orderedList";
  std::string out;
  int number = 0;
  for (const Json& item : nodeContent(list)) {
    ++number;
    std::string itemMarker;
    bool task = nodeType(item) == "taskItem";
    if (task) {
      const Json& checked = nodeAttr(item, "checked");
      bool done = checked.is_boolean() && checked.get<bool>();
      // The parser does not see "[ ]" boxes inside a quote; a checkbox
      // written as HTML is read the same way as the box.
      if (cx.inQuote) {
        itemMarker = std::string(1, marker) + (done ? " <input type=\"checkbox\" checked> " : " <input type=\"checkbox\"> ");
      } else {
        itemMarker = std::string(1, marker) + (done ? " [x] " : " [ ] ");
      }
    } else if (ordered) {
      itemMarker = std::to_string(number) + marker + " ";
    } else {
      itemMarker = std::string(1, marker) + " ";
    }
    // A task item keeps the blank after its box even when it holds no text.
    std::string bareMarker = task && !cx.inQuote ? itemMarker : itemMarker.substr(0, itemMarker.size() - 1);
    // The box is part of a task item's text: its content starts after "- ".
    std::string childIndent = std::string(indent) + std::string(task ? 2 : itemMarker.size(), ' ');
    // The item's blocks as written, in order; a toggle counts as its summary
    // paragraph and its blocks, as it reads back.
    struct Entry {
      bool list = false;
      bool paragraph = false;
      std::string md;
    };
    std::vector<Entry> entries;
    ListRun run;
    Json children = Json::array();
    flattenDetails(nodeContent(item), children);
    for (const Json& child : children) {
      std::string_view type = nodeType(child);
      Entry entry;
      if (isList(type)) {
        if (cx.depth >= kMaxDepth) continue;
        char childMarker = listMarker(type, run);
        entry.md = writeList(child, childIndent, cx.deeper(), childMarker);
        if (entry.md.empty()) continue;
        run.marker = childMarker;
        entry.list = true;
      } else {
        entry.md = writeBlock(child, cx.deeper(), run);
        if (entry.md.empty()) continue;
        entry.paragraph = type == "paragraph" || type == "image";  // an image reads back as text
      }
      entries.push_back(std::move(entry));
    }
    std::vector<std::string> parts;
    size_t next = 0;
    bool afterHtml = false;  // the last part is a spelled-out empty paragraph
    if (entries.empty()) {
      parts.push_back(std::string(indent) + bareMarker);
    } else if (entries[0].paragraph) {
      // Only the first line carries the marker; a paragraph's later lines
      // continue it without indentation.
      parts.push_back(std::string(indent) + itemMarker + entries[0].md);
      next = 1;
    } else {
      // Without text first, the reader needs the item's empty paragraph
      // spelled out, or the blocks would leave the item. After a task box
      // only an inline comment keeps the box and the paragraph it opens (the
      // blank line that follows makes it a <p>).
      parts.push_back(std::string(indent) + itemMarker + (task ? "<!---->" : "<p></p>"));
      afterHtml = true;
    }
    for (size_t i = next; i < entries.size(); ++i) {
      Entry& entry = entries[i];
      const bool afterText = i > 0 && !entries[i - 1].list;
      if (entry.list) {
        // A list follows its item's text directly, unless it starts with an
        // empty item (that would read as an underline or as more text).
        if (afterHtml || (afterText && startsWithEmptyItem(entry.md))) parts.emplace_back();
        parts.push_back(std::move(entry.md));
      } else {
        // A blank line keeps a block apart from the text or list before it.
        parts.emplace_back();
        parts.push_back(indentLines(entry.md, childIndent));
      }
      afterHtml = false;
    }
    if (!out.empty()) out += '\n';
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) out += '\n';
      out += parts[i];
    }
  }
  return out;
}

std::string tableCell(const Json& cell, Context cx) {
  Context inCell{cx.depth + 1, true};
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; };
  // One line: every run of blanks holding a line feed is one space (only
  // ASCII blanks; a no-break space beside it is text).
  std::string blocks = writeBlocks(nodeContent(cell), inCell);
  std::string text;
  text.reserve(blocks.size());
  for (size_t i = 0; i < blocks.size();) {
    if (!blank(blocks[i])) {
      text += blocks[i++];
      continue;
    }
    size_t end = i;
    bool lineFeed = false;
    for (; end < blocks.size() && blank(blocks[end]); ++end) {
      if (blocks[end] == '\n') lineFeed = true;
    }
    text.append(lineFeed ? std::string_view(" ") : std::string_view(blocks).substr(i, end - i));
    i = end;
  }
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t lead = 0;
  while (lead < text.size() && blank(text[lead])) ++lead;
  text.erase(0, lead);
  markdown::protectEdgeSpaces(text);
  std::string escaped;
  for (char c : text) {
    if (c == '|') escaped += '\\';
    escaped += c;
  }
  return escaped.empty() ? std::string(" ") : escaped;
}

std::string rowLine(const std::vector<std::string>& cells) {
  std::string line = "| ";
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) line += " | ";
    line += cells[i];
  }
  return line + " |";
}

std::string writeTable(const Json& table, Context cx) {
  const Json& rows = nodeContent(table);
  if (rows.empty()) return {};
  std::vector<std::vector<std::string>> cells;
  size_t columns = 0;
  for (const Json& row : rows) {
    std::vector<std::string> line;
    for (const Json& cell : nodeContent(row)) line.push_back(tableCell(cell, cx));
    columns = std::max(columns, line.size());
    cells.push_back(std::move(line));
  }
  for (auto& line : cells) line.resize(columns, " ");
  const Json& firstRow = nodeContent(rows[0]);
  bool hasHeader = !firstRow.empty() && nodeType(firstRow[0]) == "tableHeader";
  std::vector<std::string> header = hasHeader ? cells[0] : std::vector<std::string>(columns, " ");
  std::string out = rowLine(header) + "\n" + rowLine(std::vector<std::string>(columns, "---"));
  for (size_t i = hasHeader ? 1 : 0; i < cells.size(); ++i) out += "\n" + rowLine(cells[i]);
  return out;
}

std::string writeCodeBlock(const Json& node) {
  std::string raw;
  for (const Json& child : nodeContent(node)) raw += nodeText(child);
  // Carriage returns end lines for the reader; written as line feeds they
  // read back as they were written.
  std::string code;
  code.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    code += raw[i] == '\r' ? '\n' : raw[i];
  }
  code = markdown::readerText(code);
  const Json& language = nodeAttr(node, "language");
  std::string info = language.is_string() ? markdown::fenceInfo(language.get_ref<const std::string&>()) : std::string();
  std::string fence = markdown::codeFence(code, info);
  return fence + info + "\n" + code + "\n" + fence;
}

std::string writeCallout(const Json& node, Context cx) {
  const Json& emoji = nodeAttr(node, "emoji");
  std::string head = emoji.is_string() ? emoji.get<std::string>() : std::string("\xF0\x9F\x92\xA1");
  const Json& blocks = nodeContent(node);
  std::string body;
  // The emoji opens the first paragraph; before any other block it stands
  // on a line of its own, so that block keeps its kind.
  if (!blocks.empty() && nodeType(blocks[0]) == "paragraph") {
    std::string first = paragraph(nodeContent(blocks[0]), cx.quoted(), head + " ");
    Json rest = Json::array();
    for (size_t i = 1; i < blocks.size(); ++i) rest.push_back(blocks[i]);
    std::string others = writeBlocks(rest, cx.quoted());
    body = first;
    if (!first.empty() && !others.empty()) body += "\n\n";
    body += others;
  } else {
    std::string first = paragraph(Json::array(), cx.quoted(), head);
    std::string others = writeBlocks(blocks, cx.quoted());
    body = first;
    if (!first.empty() && !others.empty()) body += "\n\n";
    body += others;
  }
  return prefixLines(trimEndKeepingTaskMarker(body), "> ");
}

std::string writeDetails(const Json& node, Context cx, ListRun& run) {
  const Json* summary = nullptr;
  const Json* body = nullptr;
  for (const Json& child : nodeContent(node)) {
    if (nodeType(child) == "detailsSummary" && summary == nullptr) summary = &child;
    if (nodeType(child) == "detailsContent" && body == nullptr) body = &child;
  }
  InlineOptions options;
  options.mode = cx.inCell ? InlineMode::kCell : InlineMode::kBlock;
  options.bold = true;
  std::string out = summary != nullptr ? markdown::writeInline(nodeContent(*summary), options) : std::string();
  // The content follows the summary as ordinary blocks, so a list there
  // counts for the list that comes next.
  if (!out.empty()) run.marker = 0;
  std::string rest = body != nullptr ? writeBlocks(nodeContent(*body), cx.deeper(), run) : std::string();
  if (!out.empty() && !rest.empty()) out += "\n\n";
  out += rest;
  return out;
}

std::string writeBlock(const Json& node, Context cx, ListRun& run) {
  if (cx.depth > kMaxDepth) return {};
  std::string_view type = nodeType(node);
  if (isList(type)) {
    char marker = listMarker(type, run);
    std::string md = writeList(node, "", cx, marker);
    if (!md.empty()) run.marker = marker;
    return md;
  }
  if (type == "details") return writeDetails(node, cx, run);
  std::string md;
  if (type == "paragraph") {
    md = paragraph(nodeContent(node), cx);
  } else if (type == "heading") {
    const Json& levelAttr = nodeAttr(node, "level");
    int level = 1;
    if (levelAttr.is_number()) {
      double v = levelAttr.get<double>();
      level = std::isfinite(v) ? static_cast<int>(std::clamp(std::trunc(v), 1.0, 6.0)) : 1;
    }
    InlineOptions options;
    options.mode = cx.inCell ? InlineMode::kCell : InlineMode::kHeading;
    md = std::string(static_cast<size_t>(level), '#') + " " + markdown::writeInline(nodeContent(node), options);
  } else if (type == "blockquote") {
    md = prefixLines(writeBlocks(nodeContent(node), cx.quoted()), "> ");
  } else if (type == "codeBlock") {
    md = writeCodeBlock(node);
  } else if (type == "horizontalRule") {
    md = "---";
  } else if (type == "image") {
    std::string alt = attrString(nodeAttr(node, "alt"));
    md = "![" + (alt.empty() ? std::string("image") : markdown::writeLabel(alt)) + "]()";
  } else if (type == "callout") {
    md = writeCallout(node, cx);
  } else if (type == "table") {
    md = writeTable(node, cx);
  }
  if (!md.empty()) run.marker = 0;
  return md;
}

std::string collapseBlankLines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t run = 0;
  for (char c : s) {
    if (c == '\n') {
      if (++run > 2) continue;
    } else {
      run = 0;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string documentToMarkdown(const Json& doc) {
  ListRun run;
  std::string body = writeBlocks(nodeContent(doc), Context{}, run);
  // A leading "---" line would open a front-matter block for the reader.
  if (body == "---" || body.starts_with("---\n")) body.replace(0, 3, "***");
  std::string out = store::trimText(collapseBlankLines(body));
  if (endsWithEmptyTaskMarker(out)) out += ' ';
  return out + "\n";
}

}  // namespace velmora::documents
