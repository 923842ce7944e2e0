/*
 * Walks a document tree depth first, in reading order, to relate task highlights to the text
 * around them. One walk carries the latest heading along and records it for the tasks that follow;
 * the other only notes when each task id first turns up. Both read the id from the taskHighlight
 * mark on text nodes.
 */
#include "app/views/section_map.h"

#include <unordered_set>

#include "app/documents/document_model.h"

namespace velmora::views {

namespace {

using documents::nodeAttr;
using documents::nodeContent;
using documents::nodeText;
using documents::nodeType;

void appendText(const Json& node, std::string& out) {
  out += nodeText(node);
  for (const Json& child : nodeContent(node)) appendText(child, out);
}

std::string trimmed(const std::string& s) {
  const char* ws = " \t\n\r\f\v";
  const auto first = s.find_first_not_of(ws);
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(ws) - first + 1);
}

int headingLevel(const Json& node) {
  const Json& level = nodeAttr(node, "level");
  // A heading whose level is missing or not a number counts as level 1.
  return level.is_number() ? level.get<int>() : 1;
}

std::string highlightTaskId(const Json& node) {
  const Json* mark = documents::findMark(node, "taskHighlight");
  return mark ? documents::attrString(documents::markAttr(*mark, "taskId")) : "";
}

struct SectionWalk {
  std::map<std::string, Section> out;
  std::optional<Section> current;

  void visit(const Json& node) {
    if (nodeType(node) == "heading") {
      const int level = headingLevel(node);
      // Returns before current is touched, so text under a level-4 heading still belongs to the
      // level-2 heading above it.
      if (level > 3) return;
      std::string text;
      appendText(node, text);
      text = trimmed(text);
      if (text.empty()) {
        current.reset();
      } else {
        current = Section{std::move(text), level};
      }
      // The children are not visited, which is why a highlight inside a heading gets no section.
      // collectOrder() does go into headings, so such a task still has a place in the order.
      return;
    }
    if (nodeType(node) == "text") {
      const std::string taskId = highlightTaskId(node);
      // The first recorded section wins. A highlight met while current is empty records nothing,
      // so a later highlight of the same task can still supply the entry.
      if (!taskId.empty() && current && !out.contains(taskId)) out.emplace(taskId, *current);
      return;
    }
    for (const Json& child : nodeContent(node)) visit(child);
  }
};

void collectOrder(const Json& node, std::unordered_set<std::string>& seen, std::vector<std::string>& out) {
  if (nodeType(node) == "text") {
    std::string taskId = highlightTaskId(node);
    if (!taskId.empty() && seen.insert(taskId).second) out.push_back(std::move(taskId));
    return;
  }
  for (const Json& child : nodeContent(node)) collectOrder(child, seen, out);
}

}  // namespace

std::map<std::string, Section> sectionMap(const Json& doc) {
  SectionWalk walk;
  walk.visit(doc);
  return std::move(walk.out);
}

std::vector<std::string> documentTaskOrder(const Json& doc) {
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  collectOrder(doc, seen, out);
  return out;
}

}  // namespace velmora::views
