// Compact document fixtures: doc(h(2, "Plan"), p(task("t1", "Ship it"))).
#pragma once

#include <string>

#include "app/core/json.h"

namespace velmora::views::testing {

inline Json text(const std::string& s) { return Json{{"type", "text"}, {"text", s}}; }

// Without a markId the mark gets "m-" plus the task id, so task("t1", "Ship") carries "m-t1".
inline Json task(const std::string& taskId, const std::string& s, const std::string& markId = "") {
  Json mark{{"type", "taskHighlight"}, {"attrs", {{"taskId", taskId}, {"markId", markId.empty() ? "m-" + taskId : markId}}}};
  return Json{{"type", "text"}, {"text", s}, {"marks", Json::array({mark})}};
}

// Only the task id varies; projectId and label are fixed fillers that no test should rely on.
inline Json mention(const std::string& taskId) {
  return Json{{"type", "taskMention"}, {"attrs", {{"taskId", taskId}, {"projectId", "x"}, {"label", "x"}}}};
}

template <typename... Children>
Json node(const std::string& type, Children... children) {
  Json n{{"type", type}};
  Json content = Json::array({children...});
  // A node without children has no "content" key at all, so h(2) is a heading with just its type
  // and level.
  if (!content.empty()) n["content"] = content;
  return n;
}

template <typename... Children>
Json p(Children... children) { return node("paragraph", children...); }

template <typename... Children>
Json h(int level, Children... children) {
  Json n = node("heading", children...);
  n["attrs"] = {{"level", level}};
  return n;
}

template <typename... Children>
Json doc(Children... children) { return node("doc", children...); }

// The pack expands around each item: bullets(a, b) makes two list items, each with its own
// paragraph.
template <typename... Children>
Json bullets(Children... items) { return node("bulletList", node("listItem", p(items))...); }

}  // namespace velmora::views::testing
