// The document tree: node and mark types, their attributes and defaults, the
// fixed order of marks on a text node, and lenient readers over stored JSON.
//
// A document is a velmora::Json tree ({"type":"doc","content":[…]}). Readers
// here never throw on malformed input: a missing `content`, `attrs` or `marks`
// reads as empty and a missing attribute as its default. Builders write nodes
// in the form the editor produces: `attrs` with every declared attribute on
// types that declare any, `content` only when non-empty, `marks` only on text
// nodes and only when non-empty, marks in kMarkOrder with at most one per type.
//
// All functions are pure and thread-compatible.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/core/json.h"

namespace velmora::documents {

inline constexpr std::array<std::string_view, 9> kMarkOrder = {
    "taskHighlight", "link", "textStyle", "bold", "italic", "strike", "code", "highlight", "underline"};

// Position of a mark type in kMarkOrder, or -1 for an unknown type.
int markRank(std::string_view markType);

// Declared attributes with their defaults: an object for node and mark types
// that declare attributes, JSON null for those that declare none or are unknown.
const Json& defaultNodeAttrs(std::string_view nodeType);
const Json& defaultMarkAttrs(std::string_view markType);

// Lenient readers.
std::string_view nodeType(const Json& node);  // "" when missing or not a string
const Json& nodeContent(const Json& node);    // an empty array when missing
const Json& nodeMarks(const Json& node);      // an empty array when missing
std::string_view nodeText(const Json& node);  // "" unless a text node with a string `text`
// The stored attribute when present (null included), else its default, else null.
const Json& nodeAttr(const Json& node, std::string_view name);
const Json& markAttr(const Json& mark, std::string_view name);
// The first mark of that type on a text node, or nullptr.
const Json* findMark(const Json& node, std::string_view markType);
// An attribute as a string, or "" when it is not a string.
std::string attrString(const Json& value);

// The (taskId, markId) pair of a node's taskHighlight mark; empty strings when
// the node has none or the attributes are not strings.
struct TaskHighlightIds {
  std::string taskId;
  std::string markId;
  bool valid() const { return !taskId.empty() && !markId.empty(); }
};
TaskHighlightIds taskHighlightOf(const Json& node);

// Builders.
// A mark of `type` with every declared attribute: defaults overlaid by `attrs`.
Json makeMark(std::string_view type, const Json& attrs = Json::object());
// A node with every declared attribute (defaults overlaid by `attrs`) and the
// given children (omitted when empty).
Json makeNode(std::string_view type, Json content = Json::array(), const Json& attrs = Json::object());
// A text node; `marks` are put in order, one per type (a later one of the same
// type wins), and omitted when empty. REQUIRES: text is not empty.
Json makeText(std::string text, Json marks = Json::array());
// Marks in kMarkOrder, one per type (the last of a type wins), unknown types last.
Json normalizeMarks(const Json& marks);

// Merges adjacent text nodes whose marks are equal and drops empty text nodes,
// in place. Works on one level of children.
void mergeAdjacentText(Json& content);

// A document of one empty paragraph.
Json emptyDoc();

}  // namespace velmora::documents
