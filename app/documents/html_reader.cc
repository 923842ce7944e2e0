/*
 * Builds a document from a parsed HTML tree in one pass, keeping a stack of open nodes that
 * mirrors where the next piece of content would go. Text and elements both pass through findPlace,
 * which picks the open node that takes them most cheaply and opens the wrappers they need. Closing
 * is lazy: syncTo merely lowers open_, and closeExtra later finishes the nodes above it and hands
 * them to their parents. Code that adds content therefore has to run closeExtra first, or the
 * children would end up out of order.
 */
#include "app/documents/html_reader.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "app/documents/document_model.h"
#include "app/documents/html_rules.h"
#include "app/documents/schema.h"

namespace velmora::documents {

namespace {

using html::Dom;
using schema::NodeType;

constexpr int kPreserveWs = 1;
constexpr int kPreserveWsFull = 2;

bool isWs(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool hasNonWs(std::string_view s) {
  for (char c : s) {
    if (!isWs(c)) return true;
  }
  return false;
}

// The reader uses this to tell whether an open node already holds a line of inline content, which
// an unknown block element must then end.
bool isInlineJson(const Json& node) {
  std::string_view t = nodeType(node);
  return t == "text" || t == "hardBreak" || t == "taskMention";
}

// One open node while reading: the editor's parse context.
struct Context {
  NodeType type;
  Json attrs;
  schema::Match match;
  // Turns false once a child was added that the match could not accept, and stays false. From then
  // on findPlace restarts from the type's start match, and finish adds no required content.
  bool hasMatch = true;
  Json content = Json::array();
  // True for the document and for nodes opened by an element of the input, false for wrappers that
  // findPlace added. Leaving a solid node costs a penalty; leaving a wrapper is free.
  bool solid = false;
  int options = 0;
  // Stack positions are reused as nodes close, so callers remember this number instead of an index
  // to find out whether a node is still open.
  uint64_t id = 0;
};

class Reader {
 public:
  explicit Reader(const Dom& dom) : dom_(dom) {
    Context top;
    top.type = NodeType::kDoc;
    top.attrs = Json::object();
    top.match = schema::startMatch(NodeType::kDoc);
    top.solid = true;
    top.id = nextId_++;
    nodes_.push_back(std::move(top));
  }

  Json read() {
    std::vector<Json> marks;
    addAll(dom_.root(), marks);
    open_ = 0;
    closeExtra(false);
    return finish(nodes_[0], false);
  }

 private:
  Context& top() { return nodes_[open_]; }

  void addAll(int parent, const std::vector<Json>& marks) {
    for (int child = dom_.node(parent).firstChild; child != html::kNoNode; child = dom_.node(child).next) {
      const html::Node& n = dom_.node(child);
      // The previous sibling goes along so that a space right after a br can be dropped.
      if (n.isText()) {
        addTextNode(n.text, n.prev, marks);
      } else if (n.isElement()) {
        addElement(child, marks);
      }
    }
  }

  void addTextNode(std::string value, int domBefore, const std::vector<Json>& marks) {
    Context& cx = top();
    bool full = (cx.options & kPreserveWsFull) != 0;
    bool preserve = full || localPreserveWs_ || (cx.options & kPreserveWs) != 0;
    // White space between blocks, such as the line break between two list items, would otherwise
    // be wrapped into a node of its own.
    if (!(full || schema::isTextblock(cx.type) || hasNonWs(value))) return;
    if (!preserve) {
      std::string collapsed;
      collapsed.reserve(value.size());
      for (size_t i = 0; i < value.size();) {
        if (isWs(value[i])) {
          collapsed += ' ';
          while (i < value.size() && isWs(value[i])) ++i;
        } else {
          collapsed += value[i++];
        }
      }
      value = std::move(collapsed);
      // The last test holds only when no closed node is waiting above open_. With one waiting, the
      // back of cx.content is not the real predecessor, so the space is kept.
      if (!value.empty() && value[0] == ' ' && open_ == nodes_.size() - 1) {
        const Json* before = cx.content.empty() ? nullptr : &cx.content.back();
        bool afterBreak = domBefore != html::kNoNode && dom_.node(domBefore).isElement() &&
                          dom_.node(domBefore).tag == "br";
        bool afterSpace = before != nullptr && nodeType(*before) == "text" && !nodeText(*before).empty() &&
                          isWs(nodeText(*before).back());
        // For "a " followed by a text of " " the second is emptied here and then dropped below, so
        // "a " and "b" stay one space apart.
        if (before == nullptr || afterBreak || afterSpace) value.erase(0, 1);
      }
    } else if (!full) {
      std::string out;
      out.reserve(value.size());
      for (size_t i = 0; i < value.size(); ++i) {
        // Skipping the "\r" of a pair makes "a\r\nb" come out as "a b", with one space instead of
        // two.
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') continue;
        out += (value[i] == '\r' || value[i] == '\n') ? ' ' : value[i];
      }
      value = std::move(out);
    } else {
      std::string out;
      out.reserve(value.size());
      for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r') {
          out += '\n';
          if (i + 1 < value.size() && value[i + 1] == '\n') ++i;
        } else {
          out += value[i];
        }
      }
      value = std::move(out);
    }
    if (value.empty()) return;
    Json text = Json::object();
    text["type"] = "text";
    text["text"] = std::move(value);
    insertNode(std::move(text), NodeType::kText, marks, false);
  }

  void addElement(int el, const std::vector<Json>& marks) {
    bool outerWs = localPreserveWs_;
    uint64_t topId = top().id;
    const std::string& tag = dom_.node(el).tag;
    if (tag == "pre" || dom_.styleValue(el, "white-space").find("pre") != std::string::npos) localPreserveWs_ = true;
    rules::TagRule rule = rules::matchTag(dom_, el);
    if (rule.kind == rules::TagRule::Kind::kIgnore) {
      // Nothing of it is read.
    } else if (rule.kind == rules::TagRule::Kind::kNone) {
      bool sync = false;
      bool skip = false;
      if (rules::isBlockTag(tag)) {
        // An unknown block element ends the paragraph it stands in.
        if (!top().content.empty() && isInlineJson(top().content.front()) && open_ > 0) {
          --open_;
          topId = top().id;
        }
        sync = true;
      } else if (dom_.node(el).firstChild == html::kNoNode) {
        leafFallback(el, marks);
        skip = true;
      }
      if (!skip) {
        std::vector<Json> inner = marks;
        rules::readStyles(dom_, el, inner);
        addAll(el, inner);
        // Closes wrappers opened for the block's text. In <div>a</div><div>b</div>, the "b" then
        // looks for a place from the outer node again instead of continuing the text of "a".
        if (sync) syncTo(topId);
      }
    } else {
      std::vector<Json> inner = marks;
      rules::readStyles(dom_, el, inner);
      addElementByRule(el, rule, inner);
    }
    // The setting covers just this element's subtree, so siblings that follow see the outer value
    // again.
    localPreserveWs_ = outerWs;
  }

  void addElementByRule(int el, rules::TagRule& rule, std::vector<Json>& marks) {
    bool synced = false;
    bool leaf = false;
    if (rule.kind == rules::TagRule::Kind::kNode) {
      if (!schema::isLeaf(rule.node)) {
        // When no place is found, nothing is opened and synced stays false, yet the children are
        // still read into the current node.
        if (enter(rule.node, rule.attrs, rule.preserveWhitespace, marks)) synced = true;
      } else {
        leaf = true;
        Json node = makeNode(schema::typeName(rule.node), Json::array(), rule.attrs);
        if (!insertNode(std::move(node), rule.node, marks, dom_.node(el).tag == "br")) leafFallback(el, marks);
      }
    } else {
      marks.push_back(std::move(rule.mark));
    }
    uint64_t startIn = top().id;
    if (!leaf) addAll(el, marks);
    // Children may have left deeper nodes open or closed this one. If it is still open, syncTo
    // makes it the top and the decrement then closes it; if not, open_ must stay as it is.
    if (synced && syncTo(startIn)) --open_;
  }

  void leafFallback(int el, const std::vector<Json>& marks) {
    if (dom_.node(el).tag == "br" && schema::isTextblock(top().type)) addTextNode("\n", html::kNoNode, marks);
  }

  bool enter(NodeType type, const Json& attrs, bool preserveFull, const std::vector<Json>& marks) {
    if (!findPlace(type, false)) return false;
    enterInner(type, attrs, true, preserveFull);
    return true;
  }

  void enterInner(NodeType type, const Json& attrs, bool solid, bool preserveFull) {
    closeExtra(false);
    Context& parent = top();
    // The parent's match moves on when the child opens, so closeExtra can append the finished
    // child without touching the match. The parent reference must not be used after the push_back
    // below, which may move the stack.
    advanceMatch(parent, type);
    Context cx;
    cx.type = type;
    cx.attrs = attrs.is_object() ? attrs : Json::object();
    cx.match = schema::startMatch(type);
    cx.solid = solid;
    cx.options = (preserveFull || schema::preservesWhitespace(type)) ? (kPreserveWs | kPreserveWsFull)
                                                                    : parent.options;
    cx.id = nextId_++;
    nodes_.push_back(std::move(cx));
    ++open_;
  }

  static void advanceMatch(Context& cx, NodeType type) {
    if (!cx.hasMatch) return;
    auto next = schema::matchType(cx.match, type);
    if (next) {
      cx.match = *next;
    } else {
      cx.hasMatch = false;
    }
  }

  bool insertNode(Json node, NodeType type, const std::vector<Json>& marks, bool cautious) {
    if (!findPlace(type, cautious)) return false;
    closeExtra(false);
    Context& cx = top();
    advanceMatch(cx, type);
    if (type == NodeType::kText && schema::allowsMarks(cx.type) && !marks.empty()) {
      Json ordered = normalizeMarks(Json(marks));
      if (!ordered.empty()) node["marks"] = std::move(ordered);
    }
    cx.content.push_back(std::move(node));
    return true;
  }

  // Walks outwards from the innermost open node, comparing wrappers needed plus 2 for each solid
  // node left behind. If the inner node needs 3 wrappers and its parent needs none, leaving one
  // solid node costs 2 and wins; with 2 wrappers the inner node keeps it. A cautious search does
  // not go past the first solid node. On failure the stack is unchanged.
  bool findPlace(NodeType type, bool cautious) {
    std::optional<std::vector<NodeType>> route;
    size_t syncIndex = 0;
    int penalty = 0;
    for (size_t depth = open_ + 1; depth-- > 0;) {
      Context& cx = nodes_[depth];
      schema::Match match = cx.hasMatch ? cx.match : schema::startMatch(cx.type);
      auto found = schema::findWrapping(match, type);
      if (found && (!route || route->size() > found->size() + static_cast<size_t>(penalty))) {
        route = std::move(found);
        syncIndex = depth;
        if (route->empty()) break;
      }
      if (cx.solid) {
        if (cautious) break;
        penalty += 2;
      }
    }
    if (!route) return false;
    syncTo(nodes_[syncIndex].id);
    for (NodeType wrapper : *route) enterInner(wrapper, Json::object(), false, false);
    return true;
  }

  bool syncTo(uint64_t id) {
    for (size_t i = open_ + 1; i-- > 0;) {
      if (nodes_[i].id == id) {
        open_ = i;
        return true;
      }
      // Nodes being left while white space is preserved get the flag, so finish will not trim
      // their trailing spaces later.
      if (localPreserveWs_) nodes_[i].options |= kPreserveWs;
    }
    return false;
  }

  void closeExtra(bool openEnd) {
    // Runs from the innermost node outwards, because each finished node must be in its parent's
    // content before that parent is finished in turn.
    for (size_t i = nodes_.size() - 1; i > open_; --i) {
      Json done = finish(nodes_[i], openEnd);
      nodes_[i - 1].content.push_back(std::move(done));
    }
    nodes_.resize(open_ + 1);
  }

  static Json finish(Context& cx, bool openEnd) {
    Json& content = cx.content;
    if (!(cx.options & kPreserveWs) && !content.empty() && nodeType(content.back()) == "text") {
      std::string text(nodeText(content.back()));
      size_t end = text.size();
      while (end > 0 && isWs(text[end - 1])) --end;
      // A last text of only white space is removed whole, so no empty text node remains; "a " is
      // just cut to "a".
      if (end == 0) {
        content.erase(content.end() - 1);
      } else if (end < text.size()) {
        content.back()["text"] = text.substr(0, end);
      }
    }
    if (!openEnd && cx.hasMatch) {
      for (Json& filler : schema::fillToEnd(cx.match)) content.push_back(std::move(filler));
    }
    mergeAdjacentText(content);
    if (cx.type == NodeType::kDoc) {
      Json doc = Json::object();
      doc["type"] = "doc";
      doc["content"] = std::move(content);
      return doc;
    }
    return makeNode(schema::typeName(cx.type), std::move(content), cx.attrs);
  }

  const Dom& dom_;
  // Entry 0 is the document and stays for the reader's whole life. Entries above open_ are closed
  // but not yet moved into their parents.
  std::vector<Context> nodes_;
  size_t open_ = 0;
  bool localPreserveWs_ = false;
  uint64_t nextId_ = 1;
};

}  // namespace

Json domToDocument(const html::Dom& dom) { return Reader(dom).read(); }

// The reader holds only a reference to the tree; the temporary lives until the end of this full
// expression, which covers the whole read.
Json htmlToDocument(std::string_view html) { return domToDocument(html::Dom::parse(html)); }

}  // namespace velmora::documents
