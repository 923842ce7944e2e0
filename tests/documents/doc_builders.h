// Compact document fixtures for tests: doc(p(t("a", {bold()}))) and so on.
#pragma once

#include <initializer_list>
#include <string>

#include "app/core/json.h"
#include "app/documents/document_model.h"

namespace velmora::documents::testing {

// Starting from Json::array() makes an empty list come out as [] and not as null, and a single
// child stays an array of one.
inline Json nodes(std::initializer_list<Json> children) {
  Json out = Json::array();
  for (const Json& c : children) out.push_back(c);
  return out;
}

// Goes through makeNode like production code, so expected trees pick up the same defaults and the
// same leaving out of empty parts as the trees they are compared with.
inline Json node(const std::string& type, std::initializer_list<Json> children = {}, const Json& attrs = Json::object()) {
  return makeNode(type, nodes(children), attrs);
}

// Built by hand and not through makeNode, so the content key is there even when no blocks are
// given.
inline Json doc(std::initializer_list<Json> blocks) { return Json{{"type", "doc"}, {"content", nodes(blocks)}}; }
inline Json p(std::initializer_list<Json> inlines = {}) { return node("paragraph", inlines); }
inline Json h(int level, std::initializer_list<Json> inlines = {}) {
  return node("heading", inlines, Json{{"level", level}});
}
// Marks may be listed in any order, because makeText sorts them into its fixed order.
inline Json t(const std::string& text, std::initializer_list<Json> marks = {}) { return makeText(text, nodes(marks)); }
inline Json br() { return makeNode("hardBreak"); }

inline Json bold() { return makeMark("bold"); }
inline Json italic() { return makeMark("italic"); }
inline Json strike() { return makeMark("strike"); }
inline Json code() { return makeMark("code"); }
inline Json underline() { return makeMark("underline"); }
inline Json link(const std::string& href) { return makeMark("link", Json{{"href", href}}); }
// Both arguments are plain strings, so a swapped pair still compiles: the task comes first, the
// mark second, as in task("t1", "m1").
inline Json task(const std::string& taskId, const std::string& markId) {
  return makeMark("taskHighlight", Json{{"taskId", taskId}, {"markId", markId}});
}

inline Json ul(std::initializer_list<Json> items) { return node("bulletList", items); }
// The start attribute is written even at its default, so ol({...}) carries start 1.
inline Json ol(std::initializer_list<Json> items, int start = 1) {
  return node("orderedList", items, Json{{"start", start}});
}
inline Json li(std::initializer_list<Json> blocks) { return node("listItem", blocks); }
inline Json taskList(std::initializer_list<Json> items) { return node("taskList", items); }
inline Json taskItem(bool checked, std::initializer_list<Json> blocks) {
  return node("taskItem", blocks, Json{{"checked", checked}});
}
inline Json quote(std::initializer_list<Json> blocks) { return node("blockquote", blocks); }

}  // namespace velmora::documents::testing
