#include "app/documents/markdown_writer.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "app/documents/document_model.h"
#include "app/documents/text_util.h"
#include "app/records/project.h"

namespace velmora::documents {

namespace {

// Stored documents come from the editor and are shallow; this only keeps a
// malformed one from exhausting the stack.
constexpr int kMaxDepth = 1000;

std::string writeBlock(const Json& node, int depth);

bool isList(std::string_view type) { return type == "bulletList" || type == "orderedList" || type == "taskList"; }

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

std::string prefixLines(std::string_view s, std::string_view prefix) {
  std::string out;
  bool first = true;
  for (std::string_view line : splitLines(s)) {
    if (!first) out += '\n';
    first = false;
    out += prefix;
    out += line;
  }
  return out;
}

std::string writeInline(const Json& content) {
  std::string out;
  for (const Json& node : content) {
    std::string_view type = nodeType(node);
    if (type == "text") {
      std::string text(nodeText(node));
      if (findMark(node, "code")) text = "`" + text + "`";
      if (findMark(node, "bold")) text = "**" + text + "**";
      if (findMark(node, "italic")) text = "*" + text + "*";
      if (findMark(node, "strike")) text = "~~" + text + "~~";
      if (const Json* link = findMark(node, "link")) {
        std::string href = attrString(markAttr(*link, "href"));
        if (!href.empty()) text = "[" + text + "](" + href + ")";
      }
      out += text;
    } else if (type == "hardBreak") {
      out += "  \n";
    } else if (type == "taskMention") {
      const Json& label = nodeAttr(node, "label");
      out += "@" + (label.is_string() ? label.get<std::string>() : std::string("task"));
    }
  }
  return out;
}

std::string writeBlocks(const Json& blocks, int depth) {
  std::string out;
  for (const Json& block : blocks) {
    std::string md = writeBlock(block, depth);
    if (md.empty()) continue;
    if (!out.empty()) out += "\n\n";
    out += md;
  }
  return out;
}

std::string writeList(const Json& list, std::string_view indent, int depth) {
  bool ordered = nodeType(list) == "orderedList";
  std::string out;
  int number = 0;
  for (const Json& item : nodeContent(list)) {
    ++number;
    std::string marker;
    if (nodeType(item) == "taskItem") {
      const Json& checked = nodeAttr(item, "checked");
      marker = checked.is_boolean() && checked.get<bool>() ? "- [x] " : "- [ ] ";
    } else if (ordered) {
      marker = std::to_string(number) + ". ";
    } else {
      marker = "- ";
    }
    std::string childIndent = std::string(indent) + std::string(marker.size(), ' ');
    std::vector<std::string> parts;
    bool wroteText = false;
    for (const Json& child : nodeContent(item)) {
      if (isList(nodeType(child))) {
        if (depth < kMaxDepth) parts.push_back(writeList(child, childIndent, depth + 1));
        continue;
      }
      std::string text = writeBlock(child, depth + 1);
      if (text.empty()) continue;
      if (!wroteText) {
        parts.push_back(std::string(indent) + marker + text);
        wroteText = true;
      } else {
        parts.push_back(prefixLines(text, childIndent));
      }
    }
    if (!wroteText) parts.push_back(std::string(indent) + marker.substr(0, marker.size() - 1));
    std::string itemText;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (i > 0) itemText += '\n';
      itemText += parts[i];
    }
    if (!out.empty()) out += '\n';
    out += itemText;
  }
  return out;
}

std::string tableCell(const Json& cell, int depth) {
  std::string text = store::trimText(text::joinLines(writeBlocks(nodeContent(cell), depth + 1)));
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

std::string writeTable(const Json& table, int depth) {
  const Json& rows = nodeContent(table);
  if (rows.empty()) return {};
  std::vector<std::vector<std::string>> cells;
  size_t columns = 0;
  for (const Json& row : rows) {
    std::vector<std::string> line;
    for (const Json& cell : nodeContent(row)) line.push_back(tableCell(cell, depth));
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

std::string writeBlock(const Json& node, int depth) {
  if (depth > kMaxDepth) return {};
  std::string_view type = nodeType(node);
  if (type == "paragraph") return writeInline(nodeContent(node));
  if (type == "heading") {
    const Json& levelAttr = nodeAttr(node, "level");
    int level = 1;
    if (levelAttr.is_number()) {
      double v = levelAttr.get<double>();
      level = std::isfinite(v) ? static_cast<int>(std::clamp(std::trunc(v), 1.0, 6.0)) : 1;
    }
    return std::string(static_cast<size_t>(level), '#') + " " + writeInline(nodeContent(node));
  }
  if (isList(type)) return writeList(node, "", depth);
  if (type == "blockquote") return prefixLines(writeBlocks(nodeContent(node), depth + 1), "> ");
  if (type == "codeBlock") {
    std::string code;
    for (const Json& child : nodeContent(node)) code += nodeText(child);
    const Json& language = nodeAttr(node, "language");
    return "```" + (language.is_string() ? language.get<std::string>() : std::string()) + "\n" + code + "\n```";
  }
  if (type == "horizontalRule") return "---";
  if (type == "image") {
    std::string alt = attrString(nodeAttr(node, "alt"));
    return "![" + (alt.empty() ? std::string("image") : alt) + "]()";
  }
  if (type == "callout") {
    const Json& emoji = nodeAttr(node, "emoji");
    std::string head = emoji.is_string() ? emoji.get<std::string>() : std::string("\xF0\x9F\x92\xA1");
    return prefixLines(text::trimEnd(head + " " + writeBlocks(nodeContent(node), depth + 1)), "> ");
  }
  if (type == "details") {
    const Json* summary = nullptr;
    const Json* body = nullptr;
    for (const Json& child : nodeContent(node)) {
      if (nodeType(child) == "detailsSummary" && summary == nullptr) summary = &child;
      if (nodeType(child) == "detailsContent" && body == nullptr) body = &child;
    }
    std::string out = "**" + (summary ? writeInline(nodeContent(*summary)) : std::string()) + "**";
    std::string rest = body ? writeBlocks(nodeContent(*body), depth + 1) : std::string();
    if (!rest.empty()) out += "\n\n" + rest;
    return out;
  }
  if (type == "table") return writeTable(node, depth);
  return {};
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
  return store::trimText(collapseBlankLines(writeBlocks(nodeContent(doc), 0))) + "\n";
}

}  // namespace velmora::documents
