/*
 * Decides which node may stand where in a document. Each node type maps to one content expression,
 * and a Match walks it as a small state number starting at 0. nextEdges lists the possible moves,
 * matchType takes one, validEnd tells whether the content may stop there, and fill supplies what
 * is still needed. findWrapping searches the same moves for wrappers. The switches over the
 * expressions have to stay in step with each other.
 */
#include "app/documents/schema.h"

#include <array>
#include <deque>

#include "app/documents/document_model.h"

namespace velmora::documents::schema {

namespace {

using T = NodeType;

// Block types in schema order; the first that fits wins when wrapping.
constexpr std::array<T, 12> kBlocks = {T::kParagraph, T::kHeading,    T::kBlockquote,     T::kBulletList,
                                       T::kOrderedList, T::kTaskList, T::kCodeBlock,      T::kHorizontalRule,
                                       T::kImage,     T::kDetails,    T::kCallout,        T::kTable};
// Must agree with isInline: nextEdges offers these types, while matchType asks isInline.
constexpr std::array<T, 3> kInlines = {T::kText, T::kHardBreak, T::kTaskMention};

bool isBlock(T t) {
  for (T b : kBlocks) {
    if (b == t) return true;
  }
  return false;
}

enum class Expr { kNone, kBlockPlus, kInlineStar, kTextStar, kListItemPlus, kTaskItemPlus, kItemContent, kDetails,
                  kRowPlus, kCellStar };

// Types that reach the default take no children. isLeaf rests on that, so a container left out
// here would never be used as a wrapper.
Expr exprOf(T t) {
  switch (t) {
    case T::kDoc: case T::kBlockquote: case T::kDetailsContent: case T::kCallout: case T::kTableHeader:
    case T::kTableCell:
      return Expr::kBlockPlus;
    case T::kParagraph: case T::kHeading:
      return Expr::kInlineStar;
    case T::kCodeBlock: case T::kDetailsSummary:
      return Expr::kTextStar;
    case T::kBulletList: case T::kOrderedList:
      return Expr::kListItemPlus;
    case T::kTaskList:
      return Expr::kTaskItemPlus;
    case T::kListItem: case T::kTaskItem:
      return Expr::kItemContent;
    case T::kDetails:
      return Expr::kDetails;
    case T::kTable:
      return Expr::kRowPlus;
    case T::kTableRow:
      return Expr::kCellStar;
    default:
      return Expr::kNone;
  }
}

// The child types allowed next at `m`, in schema order, with the state after each.
std::vector<std::pair<T, uint8_t>> nextEdges(Match m) {
  // A plus expression moves to state 1 on its first child and stays there; a star expression stays
  // at 0, since it needs nothing.
  std::vector<std::pair<T, uint8_t>> out;
  switch (exprOf(m.owner)) {
    case Expr::kBlockPlus:
      for (T b : kBlocks) out.emplace_back(b, 1);
      break;
    case Expr::kInlineStar:
      for (T i : kInlines) out.emplace_back(i, 0);
      break;
    case Expr::kTextStar:
      out.emplace_back(T::kText, 0);
      break;
    case Expr::kListItemPlus:
      out.emplace_back(T::kListItem, 1);
      break;
    case Expr::kTaskItemPlus:
      out.emplace_back(T::kTaskItem, 1);
      break;
    // An item has to open with a paragraph, so a nested bulletList is refused until one has been
    // placed.
    case Expr::kItemContent:
      if (m.state == 0) {
        out.emplace_back(T::kParagraph, 1);
      } else {
        for (T b : kBlocks) out.emplace_back(b, 1);
      }
      break;
    // Strictly summary, then content; state 2 has no moves, so a third child is refused.
    case Expr::kDetails:
      if (m.state == 0) out.emplace_back(T::kDetailsSummary, 1);
      if (m.state == 1) out.emplace_back(T::kDetailsContent, 2);
      break;
    case Expr::kRowPlus:
      out.emplace_back(T::kTableRow, 1);
      break;
    case Expr::kCellStar:
      out.emplace_back(T::kTableHeader, 0);
      out.emplace_back(T::kTableCell, 0);
      break;
    case Expr::kNone:
      break;
  }
  return out;
}

Json completeNode(T t);

// Adds only what the state still lacks: a details at state 1 has its summary and gets just a
// detailsContent, at state 0 it gets both.
Json fill(Match m) {
  Json out = Json::array();
  switch (exprOf(m.owner)) {
    case Expr::kBlockPlus:
    case Expr::kItemContent:
      if (m.state == 0) out.push_back(completeNode(T::kParagraph));
      break;
    case Expr::kListItemPlus:
      if (m.state == 0) out.push_back(completeNode(T::kListItem));
      break;
    case Expr::kTaskItemPlus:
      if (m.state == 0) out.push_back(completeNode(T::kTaskItem));
      break;
    case Expr::kDetails:
      if (m.state == 0) out.push_back(completeNode(T::kDetailsSummary));
      if (m.state <= 1) out.push_back(completeNode(T::kDetailsContent));
      break;
    case Expr::kRowPlus:
      if (m.state == 0) out.push_back(completeNode(T::kTableRow));
      break;
    default:
      break;
  }
  return out;
}

// Recurses through fill until a type needs no children: an empty bulletList gets a listItem, which
// gets a paragraph, which may stay empty.
Json completeNode(T t) { return makeNode(typeName(t), fill(startMatch(t))); }

}  // namespace

std::string_view typeName(NodeType t) {
  switch (t) {
    case T::kDoc: return "doc";
    case T::kParagraph: return "paragraph";
    case T::kText: return "text";
    case T::kHeading: return "heading";
    case T::kBlockquote: return "blockquote";
    case T::kBulletList: return "bulletList";
    case T::kOrderedList: return "orderedList";
    case T::kListItem: return "listItem";
    case T::kTaskList: return "taskList";
    case T::kTaskItem: return "taskItem";
    case T::kCodeBlock: return "codeBlock";
    case T::kHorizontalRule: return "horizontalRule";
    case T::kHardBreak: return "hardBreak";
    case T::kImage: return "image";
    case T::kDetails: return "details";
    case T::kDetailsSummary: return "detailsSummary";
    case T::kDetailsContent: return "detailsContent";
    case T::kCallout: return "callout";
    case T::kTable: return "table";
    case T::kTableRow: return "tableRow";
    case T::kTableHeader: return "tableHeader";
    case T::kTableCell: return "tableCell";
    case T::kTaskMention: return "taskMention";
  }
  return "";
}

bool isInline(NodeType t) { return t == T::kText || t == T::kHardBreak || t == T::kTaskMention; }

bool isLeaf(NodeType t) { return exprOf(t) == Expr::kNone; }

bool isTextblock(NodeType t) {
  Expr e = exprOf(t);
  return e == Expr::kInlineStar || e == Expr::kTextStar;
}

// codeBlock is left out although it is a textblock.
bool allowsMarks(NodeType t) { return t == T::kParagraph || t == T::kHeading || t == T::kDetailsSummary; }

bool preservesWhitespace(NodeType t) { return t == T::kCodeBlock; }

Match startMatch(NodeType t) { return Match{t, 0}; }

// Block and inline content are decided without building the edge list. Both shortcuts must give
// the states nextEdges would: 1 after a block, unchanged after an inline node.
std::optional<Match> matchType(Match m, NodeType child) {
  switch (exprOf(m.owner)) {
    case Expr::kBlockPlus:
      if (isBlock(child)) return Match{m.owner, 1};
      return std::nullopt;
    case Expr::kInlineStar:
      if (isInline(child)) return m;
      return std::nullopt;
    default:
      for (auto [type, state] : nextEdges(m)) {
        if (type == child) return Match{m.owner, state};
      }
      return std::nullopt;
  }
}

bool validEnd(Match m) {
  switch (exprOf(m.owner)) {
    case Expr::kBlockPlus:
    case Expr::kListItemPlus:
    case Expr::kTaskItemPlus:
    case Expr::kItemContent:
    case Expr::kRowPlus:
      return m.state >= 1;
    case Expr::kDetails:
      return m.state == 2;
    // Star expressions and leaves may end with no children.
    default:
      return true;
  }
}

// Searches level by level, so the first hit is a shortest route and ties follow schema order. For
// a tableCell in an empty doc, table is queued first, then tableRow, which accepts the cell; the
// result is {table, tableRow}, outermost first.
std::optional<std::vector<NodeType>> findWrapping(Match m, NodeType target) {
  if (matchType(m, target)) return std::vector<NodeType>{};  // the common case, without the search's allocations
  struct Step {
    Match match;
    int via;  // index into `steps` of the step this one wraps, -1 for the start
    T type;
  };
  std::vector<Step> steps{{m, -1, T::kDoc}};
  std::deque<size_t> active{0};
  // Indexed by NodeType value, so it must stay larger than the highest enumerator. Marking types
  // keeps blocks that can nest in each other from being queued forever.
  std::array<bool, 32> seen{};
  while (!active.empty()) {
    size_t index = active.front();
    active.pop_front();
    // A copy, because the push_back below may reallocate steps.
    Step current = steps[index];
    if (matchType(current.match, target)) {
      std::vector<NodeType> route;
      // Walks from the innermost wrapper back to the start, whose type is only a placeholder and
      // is left out; hence the reversal on return.
      for (int i = static_cast<int>(index); steps[static_cast<size_t>(i)].via >= 0;
           i = steps[static_cast<size_t>(i)].via) {
        route.push_back(steps[static_cast<size_t>(i)].type);
      }
      return std::vector<NodeType>(route.rbegin(), route.rend());
    }
    for (auto [type, state] : nextEdges(current.match)) {
      if (isLeaf(type) || seen[static_cast<size_t>(type)]) continue;
      // A new wrapper must be complete with that single child. A details holding just a summary
      // ends at state 1, so the search does not pass through it. The starting node is exempt.
      if (current.via >= 0 && !validEnd(Match{current.match.owner, state})) continue;
      seen[static_cast<size_t>(type)] = true;
      steps.push_back({startMatch(type), static_cast<int>(index), type});
      active.push_back(steps.size() - 1);
    }
  }
  return std::nullopt;
}

Json fillToEnd(Match m) { return fill(m); }

}  // namespace velmora::documents::schema
