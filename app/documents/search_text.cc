#include "app/documents/search_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "app/documents/document_model.h"

namespace velmora::documents {
namespace {

int headingLevel(const Json& heading) {
  const Json& level = nodeAttr(heading, "level");
  if (!level.is_number_integer()) return 1;
  return static_cast<int>(std::clamp<int64_t>(level.get<int64_t>(), INT_MIN, INT_MAX));
}

// One depth-first walk that gathers the raw text (text nodes as they are, one
// space after the children of every node that has some) and, when asked, the
// headings: a heading's text is the collapsed raw text of its own subtree,
// which is contiguous in the raw text. Headings inside a heading count only as
// text. Iterative, so hostile nesting depth cannot exhaust the stack.
void scan(const Json& root, std::string& raw, std::vector<HeadingRef>* headings) {
  struct Frame {
    const Json* node;
    const Json* children;
    size_t next;
    size_t headingStart;  // kNotHeading unless this node is a collected heading
  };
  constexpr size_t kNotHeading = SIZE_MAX;
  std::vector<Frame> stack;
  bool inHeading = false;

  auto closeHeading = [&](const Json& node, size_t start) {
    std::string text = collapseSearchSpace(std::string_view(raw).substr(start));
    inHeading = false;
    if (text.empty()) return;
    const int occurrence = static_cast<int>(headings->size());
    headings->push_back({std::move(text), headingLevel(node), occurrence});
  };
  auto enter = [&](const Json& node) {
    const bool heading = headings != nullptr && !inHeading && nodeType(node) == "heading";
    const size_t start = raw.size();
    raw += nodeText(node);
    if (const Json& children = nodeContent(node); !children.empty()) {
      stack.push_back({&node, &children, 0, heading ? start : kNotHeading});
      if (heading) inHeading = true;
    } else if (heading) {
      closeHeading(node, start);
    }
  };

  enter(root);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next == top.children->size()) {
      raw += ' ';
      const Frame done = top;
      stack.pop_back();
      if (done.headingStart != kNotHeading) closeHeading(*done.node, done.headingStart);
      continue;
    }
    const Json& child = (*top.children)[top.next++];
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
    UChar32 c = s[i];
    if (c < 0x80) {
      ++i;
    } else {
      U8_NEXT(s, i, length, c);
    }
    if (c >= 0 && isSearchSpace(static_cast<char32_t>(c))) {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    out.append(text.data() + start, i - start);
  }
  return out;
}

std::string documentPlainText(const Json& document) {
  std::string raw;
  scan(document, raw, nullptr);
  return collapseSearchSpace(raw);
}

std::vector<HeadingRef> collectHeadings(const Json& document) {
  return scanDocumentText(document).headings;
}

DocumentSearchText scanDocumentText(const Json& document) {
  DocumentSearchText out;
  std::string raw;
  scan(document, raw, &out.headings);
  out.plainText = collapseSearchSpace(raw);
  return out;
}

}  // namespace velmora::documents
