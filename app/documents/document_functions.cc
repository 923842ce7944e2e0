/*
 * Reads titles from document trees and edits the task highlights in them. The editing functions
 * copy their input, and cutting and stripping hand that copy to recursive helpers that change it
 * in place. Those two match a highlight on both ids, while finding the place for a decomposition
 * matches on the task id alone. Edited levels go through mergeAdjacentText, so text pieces left
 * side by side with equal marks become one node again.
 */
#include "app/documents/document_functions.h"

#include <utility>

#include "app/documents/document_model.h"
#include "app/documents/text_util.h"
#include "app/records/new_id.h"
#include "app/records/project.h"

namespace velmora::documents {

namespace {

// A heading without a level counts as level 1 through the default in nodeAttr; 1 and 1.0 both
// match, while the string "1" does not.
bool isLevelOne(const Json& heading) {
  const Json& level = nodeAttr(heading, "level");
  return level.is_number() && level.get<double>() == 1.0;
}

// Both attributes must be strings, so a null id does not match an empty argument.
bool hasHighlightPair(const Json& node, std::string_view taskId, std::string_view markId) {
  for (const Json& mark : nodeMarks(node)) {
    if (nodeType(mark) != "taskHighlight") continue;
    const Json& t = markAttr(mark, "taskId");
    const Json& m = markAttr(mark, "markId");
    if (t.is_string() && m.is_string() && t.get_ref<const std::string&>() == taskId &&
        m.get_ref<const std::string&>() == markId) {
      return true;
    }
  }
  return false;
}

// Drops the key when nothing is left, the same form makeNode gives a node without children.
void setContent(Json& node, Json content) {
  mergeAdjacentText(content);
  if (content.empty()) {
    node.erase("content");
  } else {
    node["content"] = std::move(content);
  }
}

// Removes the matching text nodes from `node`'s subtree, appending them to `fragment`.
void cutFrom(Json& node, std::string_view taskId, std::string_view markId, Json& fragment) {
  if (!node.is_object() || !node.contains("content") || !node["content"].is_array()) return;
  Json kept = Json::array();
  bool changed = false;
  for (Json& child : node["content"]) {
    if (nodeType(child) == "text" && hasHighlightPair(child, taskId, markId)) {
      fragment.push_back(child);
      changed = true;
      continue;
    }
    // The child is cut before it is moved, so kept receives the finished subtree.
    cutFrom(child, taskId, markId, fragment);
    kept.push_back(std::move(child));
  }
  // Merging is limited to levels that lost a text node directly: cutting b from between equally
  // marked a and c leaves one node ac, while an untouched level keeps its stored split.
  if (changed) {
    setContent(node, std::move(kept));
  } else {
    node["content"] = std::move(kept);
  }
}

// Returns true when something changed below `node`.
bool stripFrom(Json& node, std::string_view taskId, std::string_view markId) {
  if (!node.is_object()) return false;
  if (nodeType(node) == "text") {
    if (!hasHighlightPair(node, taskId, markId)) return false;
    Json marks = Json::array();
    for (const Json& mark : nodeMarks(node)) {
      // attrString turns a non-string into an empty string, so the is_string tests keep such a
      // mark from matching empty ids.
      bool same = nodeType(mark) == "taskHighlight" && attrString(markAttr(mark, "taskId")) == taskId &&
                  attrString(markAttr(mark, "markId")) == markId && markAttr(mark, "taskId").is_string() &&
                  markAttr(mark, "markId").is_string();
      if (!same) marks.push_back(mark);
    }
    if (marks.empty()) {
      node.erase("marks");
    } else {
      node["marks"] = std::move(marks);
    }
    return true;
  }
  auto it = node.find("content");
  if (it == node.end() || !it->is_array()) return false;
  bool changed = false;
  // The recursive call stands left of the or, so siblings after the first change are still
  // visited.
  for (Json& child : *it) changed = stripFrom(child, taskId, markId) || changed;
  // The flag also rises from deeper levels, so the ancestors of a stripped node are merged too.
  if (changed) mergeAdjacentText(*it);
  return changed;
}

// An empty taskId matches nothing, because valid() asks for two non-empty ids.
bool containsHighlightOf(const Json& node, std::string_view taskId) {
  if (nodeType(node) == "text") {
    TaskHighlightIds ids = taskHighlightOf(node);
    return ids.valid() && ids.taskId == taskId;
  }
  for (const Json& child : nodeContent(node)) {
    if (containsHighlightOf(child, taskId)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> documentTitle(const Json& doc) {
  for (const Json& block : nodeContent(doc)) {
    if (nodeType(block) != "heading" || !isLevelOne(block)) continue;
    std::string text;
    for (const Json& child : nodeContent(block)) {
      if (nodeType(child) == "text") text += nodeText(child);
    }
    std::string title = store::trimText(text);
    // The first level-1 heading decides: a blank one ends the search, even if a later heading has
    // text.
    if (title.empty()) return std::nullopt;
    return title;
  }
  return std::nullopt;
}

std::optional<Json> fragmentForTask(const store::Task& task) {
  if (task.text.empty()) return std::nullopt;
  Json mark = makeMark("taskHighlight", Json{{"taskId", task.id}, {"markId", task.markId}});
  return makeText(task.text, Json::array({mark}));
}

CutResult cutTaskFragment(const Json& doc, std::string_view taskId, std::string_view markId) {
  CutResult result{doc, Json::array()};
  cutFrom(result.document, taskId, markId, result.fragment);
  return result;
}

Json appendParagraph(const Json& doc, const Json& inlineNodes) {
  Json out = doc.is_object() ? doc : Json{{"type", "doc"}};
  if (!out.contains("content") || !out["content"].is_array()) out["content"] = Json::array();
  Json content = inlineNodes.is_array() ? inlineNodes : Json::array();
  mergeAdjacentText(content);
  out["content"].push_back(makeNode("paragraph", std::move(content)));
  return out;
}

Json stripTaskHighlight(const Json& doc, std::string_view taskId, std::string_view markId) {
  Json out = doc;
  stripFrom(out, taskId, markId);
  return out;
}

std::string decompositionHeading(std::string_view taskText) {
  // Trimming first keeps leading blanks from using up the 200 units.
  return text::utf16Prefix(store::trimText(taskText), 200);
}

DecompositionResult insertDecomposition(const Json& doc, std::string_view parentTaskId, std::string_view headingText,
                                        std::vector<DecompositionItem> items, const IdSource& newId) {
  auto makeId = [&newId]() { return newId ? newId() : store::newId(); };
  Json out = doc.is_object() ? doc : Json{{"type", "doc"}};
  Json blocks = nodeContent(out);

  size_t insertAt = 0;
  bool found = false;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // A match at any depth inside a top-level block counts. With three blocks and the highlight in
    // the one at index 1, insertAt becomes 2.
    if (containsHighlightOf(blocks[i], parentTaskId)) {
      insertAt = i + 1;
      found = true;
      break;
    }
  }
  if (!found) insertAt = blocks.size();

  Json headingContent = Json::array();
  if (!headingText.empty()) headingContent.push_back(makeText(std::string(headingText)));
  Json heading = makeNode("heading", std::move(headingContent), Json{{"level", 3}});

  Json listItems = Json::array();
  for (DecompositionItem& item : items) {
    // Ids are made even for an item with empty text, whose paragraph then stays empty and carries
    // no highlight.
    item.taskId = makeId();
    item.markId = makeId();
    Json mark = makeMark("taskHighlight", Json{{"taskId", item.taskId}, {"markId", item.markId}});
    Json paragraphContent = Json::array();
    if (!item.text.empty()) paragraphContent.push_back(makeText(item.text, Json::array({mark})));
    listItems.push_back(makeNode("listItem", Json::array({makeNode("paragraph", std::move(paragraphContent))})));
  }

  Json inserted = Json::array({std::move(heading)});
  // Without items the heading is inserted alone, since the list would have no children.
  if (!listItems.empty()) inserted.push_back(makeNode("bulletList", std::move(listItems)));
  blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(insertAt), inserted.begin(), inserted.end());
  out["content"] = std::move(blocks);
  return {std::move(out), std::move(items)};
}

}  // namespace velmora::documents
