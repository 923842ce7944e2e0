// A small owned HTML tree, parsed with gumbo, that the Markdown reader rewrites
// and serializes and that the HTML reader turns into a document.
//
// Parsing never fails and is safe at any depth: any byte string gives a tree
// (the HTML5 parsing rules repair what is malformed). Elements nested deeper than
// kMaxDomDepth are unwrapped (their children join the deepest kept ancestor),
// so that every later walk over the tree, and the documents made from it,
// have a bounded depth.
//
// Nodes live in one arena and are addressed by index; removing a node only
// unlinks it. Not thread-safe; a Dom is owned by one caller at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora::documents::html {

inline constexpr int kMaxDomDepth = 200;
inline constexpr int kNoNode = -1;

struct Attribute {
  std::string name;  // lower case
  std::string value;
};

struct Node {
  enum class Kind : uint8_t { kRoot, kElement, kText };
  Kind kind = Kind::kElement;
  std::string tag;   // elements: lower-case tag name
  std::string text;  // text nodes: the decoded text
  std::vector<Attribute> attrs;
  int parent = kNoNode;
  int firstChild = kNoNode;
  int lastChild = kNoNode;
  int next = kNoNode;
  int prev = kNoNode;

  bool isElement() const { return kind == Kind::kElement; }
  bool isText() const { return kind == Kind::kText; }
};

class Dom {
 public:
  Dom();
  // The children of the parsed document's body become the root's children.
  static Dom parse(std::string_view html);

  int root() const { return 0; }
  const Node& node(int id) const { return nodes_[static_cast<size_t>(id)]; }
  Node& node(int id) { return nodes_[static_cast<size_t>(id)]; }

  int createElement(std::string tag);
  int createText(std::string text);
  void appendChild(int parent, int child);
  // Inserts `child` before `ref` (a child of `parent`).
  void insertBefore(int parent, int child, int ref);
  // Unlinks `id` from its parent; its subtree stays intact but unreachable.
  void remove(int id);

  // Attribute lookup; nullptr when absent.
  const std::string* attr(int id, std::string_view name) const;
  bool hasAttr(int id, std::string_view name) const { return attr(id, name) != nullptr; }
  void setAttr(int id, std::string_view name, std::string value);
  void removeAttr(int id, std::string_view name);
  bool hasClass(int id, std::string_view cls) const;
  // The value of one declaration of the element's inline `style`, trimmed,
  // with the property matched case-insensitively; "" when absent.
  std::string styleValue(int id, std::string_view property) const;

  // The element children of `id`.
  std::vector<int> elementChildren(int id) const;
  int firstElementChild(int id) const;

  // The subtree of `id` in document order, `id` first.
  std::vector<int> descendants(int id) const;

  // HTML serialization of the children of `id` (the fragment serialization
  // algorithm: escaped text and attribute values, void elements without end
  // tags, raw-text elements unescaped).
  std::string innerHtml(int id) const;

 private:
  std::vector<Node> nodes_;
};

// Parses one inline `style` attribute into (property, value) pairs: properties
// lower-cased, both trimmed, empty declarations skipped.
std::vector<std::pair<std::string, std::string>> parseStyle(std::string_view style);

// ASCII lower-casing.
std::string toLower(std::string_view s);

}  // namespace velmora::documents::html
