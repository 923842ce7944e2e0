// The editor's schema as the HTML reader needs it: node types, their content
// expressions as small automata, and the two questions the reader asks of
// them — "which wrappers make this node fit here" and "what must be added so
// this node is complete".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/json.h"

namespace velmora::documents::schema {

enum class NodeType : uint8_t {
  kDoc, kParagraph, kText, kHeading, kBlockquote, kBulletList, kOrderedList, kListItem, kTaskList, kTaskItem,
  kCodeBlock, kHorizontalRule, kHardBreak, kImage, kDetails, kDetailsSummary, kDetailsContent, kCallout,
  kTable, kTableRow, kTableHeader, kTableCell, kTaskMention,
};

std::string_view typeName(NodeType t);
bool isInline(NodeType t);       // text, hardBreak, taskMention
bool isLeaf(NodeType t);         // no content of its own
bool isTextblock(NodeType t);    // holds inline content
bool allowsMarks(NodeType t);    // text inside may carry marks
bool preservesWhitespace(NodeType t);  // codeBlock

// A position inside a node's content expression.
struct Match {
  NodeType owner;
  uint8_t state = 0;
};

Match startMatch(NodeType t);
// The match after one more child of type `child`, or none when not allowed.
std::optional<Match> matchType(Match m, NodeType child);
bool validEnd(Match m);
// The shortest list of wrapper types that lets a `target` node go at `m`
// (empty when it fits directly), or none. Same breadth-first rule as the editor.
std::optional<std::vector<NodeType>> findWrapping(Match m, NodeType target);
// The nodes needed after `m` to make the content complete (for example an
// empty paragraph in an empty quote), each itself complete.
Json fillToEnd(Match m);

}  // namespace velmora::documents::schema
