#include "app/documents/search_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "app/documents/document_model.h"

namespace velmora::documents {
namespace {

// Appends the raw text of `root` to `out`: text nodes as they are, and one
// space after the children of every node that has some. With
// `stopAtHeadings`, headings below the root go to `onHeading` instead of being
// entered. Iterative, so hostile nesting depth cannot exhaust the stack.
template <typename OnHeading>
void appendRawText(const Json& root, std::string& out, bool stopAtHeadings, OnHeading&& onHeading) {
  struct Frame {
    const Json* children;
    size_t next;
  };
  std::vector<Frame> stack;
  auto enter = [&](const Json& node) {
    out += nodeText(node);
    const Json& children = nodeContent(node);
    if (!children.empty()) stack.push_back({&children, 0});
  };
  enter(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.children->size()) {
      stack.pop_back();
      out += ' ';
      continue;
    }
    const Json& child = (*top.children)[top.next++];
    if (stopAtHeadings && nodeType(child) == "heading") {
      onHeading(child);
      continue;
    }
    enter(child);
  }
}

}  // namespace

bool isSearchSpace(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F:
    case 0x205F: case 0x3000: case 0xFEFF:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string collapseSearchSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  bool pendingSpace = false;
  for (int32_t i = 0; i < length;) {
    const int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c >= 0 && isSearchSpace(static_cast<char32_t>(c))) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    out.append(text.substr(start, i - start));
  }
  return out;
}

std::string documentPlainText(const Json& document) {
  std::string raw;
  appendRawText(document, raw, false, [](const Json&) {});
  return collapseSearchSpace(raw);
}

std::vector<HeadingRef> collectHeadings(const Json& document) {
  std::vector<HeadingRef> headings;
  auto take = [&](const Json& heading) {
    std::string text = documentPlainText(heading);
    if (text.empty()) return;
    int level = 1;
    if (const Json& l = nodeAttr(heading, "level"); l.is_number_integer()) {
      level = static_cast<int>(std::clamp<int64_t>(l.get<int64_t>(), INT_MIN, INT_MAX));
    }
    const int occurrence = static_cast<int>(headings.size());
    headings.push_back({std::move(text), level, occurrence});
  };
  if (nodeType(document) == "heading") {
    take(document);
  } else {
    std::string ignored;
    appendRawText(document, ignored, true, take);
  }
  return headings;
}

}  // namespace velmora::documents
