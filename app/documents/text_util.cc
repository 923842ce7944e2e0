/*
 * Trims, collapses and cuts UTF-8 strings by decoding one code point at a time and copying whole
 * byte ranges, so a cut falls only where a decode step ended.
 */
#include "app/documents/text_util.h"

#include <vector>

namespace velmora::documents::text {

// Moves `keep` past each non-space character, so inner spaces survive: for "a b  " it ends at 3.
std::string trimEnd(std::string_view s) {
  size_t keep = 0;
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp = core::utf8::decode(s, pos);
    if (!isJsSpace(cp)) keep = pos;
  }
  return std::string(s.substr(0, keep));
}

namespace {

// Copies other text unchanged and hands each maximal run of white space to `replace`, with a flag
// telling whether the run holds a line feed.
template <typename Replace>
std::string replaceSpaceRuns(std::string_view s, Replace replace) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t cp = core::utf8::decode(s, pos);
    if (!isJsSpace(cp)) {
      out.append(s.substr(start, pos - start));
      continue;
    }
    size_t runEnd = pos;
    bool hasLineFeed = cp == '\n';
    while (runEnd < s.size()) {
      size_t next = runEnd;
      char32_t c = core::utf8::decode(s, next);
      if (!isJsSpace(c)) break;
      hasLineFeed = hasLineFeed || c == '\n';
      runEnd = next;
    }
    std::string_view run = s.substr(start, runEnd - start);
    out += replace(run, hasLineFeed);
    pos = runEnd;
  }
  return out;
}

}  // namespace

std::string collapseSpaces(std::string_view s) {
  return replaceSpaceRuns(s, [](std::string_view, bool) { return std::string(" "); });
}

std::string joinLines(std::string_view s) {
  return replaceSpaceRuns(
      s, [](std::string_view run, bool hasLineFeed) { return hasLineFeed ? std::string(" ") : std::string(run); });
}

std::string utf16Prefix(std::string_view s, size_t units) {
  size_t used = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = pos;
    char32_t cp = core::utf8::decode(s, next);
    size_t width = cp > 0xFFFF ? 2 : 1;
    // For "a" followed by U+1F600 and 2 units, the second character would bring the count to 3, so
    // only "a" is returned.
    if (used + width > units) break;
    used += width;
    pos = next;
  }
  return std::string(s.substr(0, pos));
}

}  // namespace velmora::documents::text
