/*
 * Reads, builds and tidies nodes and marks held as JSON. Two tables of default attributes serve
 * both directions: readers fall back on them when a stored attribute is missing, and builders
 * start from them and overlay the caller's values. The basic readers return references or views
 * into the node, the tables or two shared constants, so a result must not outlive the node it came
 * from. Mark order is settled when a text node is built, which lets merging compare marks by plain
 * equality.
 */
#include "app/documents/document_model.h"

#include <map>
#include <utility>
#include <vector>

namespace velmora::documents {

namespace {

// Both are returned by reference when a reader finds nothing, so they need static storage.
const Json kNull = nullptr;
const Json kEmptyArray = Json::array();

Json cellAttrs() {
  return Json{{"colspan", 1},         {"rowspan", 1},         {"colwidth", nullptr},   {"align", nullptr},
              {"backgroundColor", nullptr}, {"borderTop", nullptr}, {"borderRight", nullptr},
              {"borderBottom", nullptr}, {"borderLeft", nullptr}};
}

// Built on first use and not freed, so references handed out stay good until the process ends. The
// transparent std::less lets a string_view be looked up without building a std::string.
const std::map<std::string, Json, std::less<>>& nodeDefaults() {
  static const auto* table = new std::map<std::string, Json, std::less<>>{
      {"heading", Json{{"level", 1}}},
      {"orderedList", Json{{"start", 1}, {"type", nullptr}}},
      {"taskItem", Json{{"checked", false}}},
      {"codeBlock", Json{{"language", nullptr}}},
      {"image", Json{{"src", nullptr}, {"alt", nullptr}, {"title", nullptr}, {"width", nullptr}, {"height", nullptr}}},
      {"details", Json{{"open", false}}},
      {"callout", Json{{"emoji", "\xF0\x9F\x92\xA1"}}},
      {"tableHeader", cellAttrs()},
      {"tableCell", cellAttrs()},
      {"taskMention", Json{{"taskId", nullptr}, {"label", nullptr}}},
  };
  return *table;
}

const std::map<std::string, Json, std::less<>>& markDefaults() {
  static const auto* table = new std::map<std::string, Json, std::less<>>{
      {"taskHighlight", Json{{"taskId", nullptr}, {"markId", nullptr}}},
      {"link", Json{{"href", nullptr},
                    {"target", "_blank"},
                    {"rel", "noopener noreferrer"},
                    {"class", "editor-link"},
                    {"title", nullptr}}},
      {"textStyle", Json{{"color", nullptr}}},
      {"highlight", Json{{"color", nullptr}}},
  };
  return *table;
}

Json withDefaults(const Json& defaults, const Json& attrs) {
  Json out = defaults;
  if (attrs.is_object()) {
    for (auto it = attrs.begin(); it != attrs.end(); ++it) {
      // Undeclared attributes are dropped: level 3 plus an unknown foo on a heading gives just
      // level 3.
      if (out.contains(it.key())) out[it.key()] = it.value();
    }
  }
  return out;
}

const Json& lookup(const Json& holder, std::string_view name, const Json& defaults) {
  if (holder.is_object()) {
    auto attrs = holder.find("attrs");
    if (attrs != holder.end() && attrs->is_object()) {
      auto v = attrs->find(name);
      // A stored null counts as present and hides the default: a heading whose level is null reads
      // null, one without a level reads 1.
      if (v != attrs->end()) return *v;
    }
  }
  if (defaults.is_object()) {
    auto v = defaults.find(name);
    if (v != defaults.end()) return *v;
  }
  return kNull;
}

}  // namespace

int markRank(std::string_view markType) {
  for (size_t i = 0; i < kMarkOrder.size(); ++i) {
    if (kMarkOrder[i] == markType) return static_cast<int>(i);
  }
  return -1;
}

const Json& defaultNodeAttrs(std::string_view nodeType) {
  const auto& table = nodeDefaults();
  auto it = table.find(nodeType);
  // Both arms are const Json lvalues, so the reference binds to a lasting object and not to a
  // temporary copy.
  return it == table.end() ? kNull : it->second;
}

const Json& defaultMarkAttrs(std::string_view markType) {
  const auto& table = markDefaults();
  auto it = table.find(markType);
  return it == table.end() ? kNull : it->second;
}

// Also used for marks, which keep their name under the same key. The view ends when the type
// string is changed or destroyed.
std::string_view nodeType(const Json& node) {
  if (!node.is_object()) return {};
  auto it = node.find("type");
  if (it == node.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

const Json& nodeContent(const Json& node) {
  if (!node.is_object()) return kEmptyArray;
  auto it = node.find("content");
  return it != node.end() && it->is_array() ? *it : kEmptyArray;
}

const Json& nodeMarks(const Json& node) {
  if (!node.is_object()) return kEmptyArray;
  auto it = node.find("marks");
  return it != node.end() && it->is_array() ? *it : kEmptyArray;
}

// Looks at the text field alone; callers that care about the node's type test it themselves.
std::string_view nodeText(const Json& node) {
  if (!node.is_object()) return {};
  auto it = node.find("text");
  if (it == node.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

const Json& nodeAttr(const Json& node, std::string_view name) {
  return lookup(node, name, defaultNodeAttrs(nodeType(node)));
}

const Json& markAttr(const Json& mark, std::string_view name) {
  return lookup(mark, name, defaultMarkAttrs(nodeType(mark)));
}

const Json* findMark(const Json& node, std::string_view markType) {
  for (const Json& mark : nodeMarks(node)) {
    if (nodeType(mark) == markType) return &mark;
  }
  return nullptr;
}

std::string attrString(const Json& value) { return value.is_string() ? value.get<std::string>() : std::string(); }

TaskHighlightIds taskHighlightOf(const Json& node) {
  const Json* mark = findMark(node, "taskHighlight");
  if (mark == nullptr) return {};
  return {attrString(markAttr(*mark, "taskId")), attrString(markAttr(*mark, "markId"))};
}

Json makeMark(std::string_view type, const Json& attrs) {
  Json mark = Json::object();
  mark["type"] = std::string(type);
  const Json& defaults = defaultMarkAttrs(type);
  // A type without a defaults entry gets no attrs key, and attrs passed for it are ignored.
  if (defaults.is_object()) mark["attrs"] = withDefaults(defaults, attrs);
  return mark;
}

Json makeNode(std::string_view type, Json content, const Json& attrs) {
  Json node = Json::object();
  node["type"] = std::string(type);
  const Json& defaults = defaultNodeAttrs(type);
  if (defaults.is_object()) node["attrs"] = withDefaults(defaults, attrs);
  if (content.is_array() && !content.empty()) node["content"] = std::move(content);
  return node;
}

Json normalizeMarks(const Json& marks) {
  if (!marks.is_array() || marks.empty()) return Json::array();
  // One slot per known type (a later mark of a type replaces an earlier one);
  // unknown types keep their relative order after the known ones.
  std::array<const Json*, kMarkOrder.size()> known{};
  std::vector<const Json*> unknown;
  for (const Json& mark : marks) {
    int rank = markRank(nodeType(mark));
    if (rank >= 0) {
      // For example bold, link A, link B fill slot 3 and then slot 1 twice, and come out as link
      // B, bold.
      known[static_cast<size_t>(rank)] = &mark;
    } else if (mark.is_object()) {
      // An object without a type lands here too, while a mark that is not an object is dropped.
      // Repeated unknown types are kept.
      unknown.push_back(&mark);
    }
  }
  Json out = Json::array();
  for (const Json* mark : known) {
    if (mark != nullptr) out.push_back(*mark);
  }
  for (const Json* mark : unknown) out.push_back(*mark);
  return out;
}

Json makeText(std::string text, Json marks) {
  Json node = Json::object();
  node["type"] = "text";
  node["text"] = std::move(text);
  Json ordered = normalizeMarks(marks);
  if (!ordered.empty()) node["marks"] = std::move(ordered);
  return node;
}

void mergeAdjacentText(Json& content) {
  if (!content.is_array()) return;
  Json merged = Json::array();
  for (Json& child : content) {
    if (nodeType(child) == "text") {
      // Skipping an empty node before the neighbour test lets the texts around it join: a, empty,
      // b becomes ab.
      if (nodeText(child).empty()) continue;
      if (!merged.empty()) {
        Json& last = merged.back();
        // Array comparison is sensitive to order, so the same marks stored in different orders
        // keep two nodes apart.
        if (nodeType(last) == "text" && nodeMarks(last) == nodeMarks(child)) {
          // Both views are copied into new strings first, because the assignment replaces the text
          // that nodeText(last) points at.
          last["text"] = std::string(nodeText(last)) + std::string(nodeText(child));
          continue;
        }
      }
    }
    merged.push_back(std::move(child));
  }
  content = std::move(merged);
}

Json emptyDoc() { return Json{{"type", "doc"}, {"content", Json::array({Json{{"type", "paragraph"}}})}}; }

}  // namespace velmora::documents
