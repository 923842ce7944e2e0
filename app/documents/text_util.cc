#include "app/documents/text_util.h"

#include <vector>

namespace velmora::documents::text {

bool isJsSpace(char32_t cp) {
  return cp == 0x09 || cp == 0x0A || cp == 0x0B || cp == 0x0C || cp == 0x0D || cp == 0x20 || cp == 0xA0 ||
         cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

char32_t decodeAt(std::string_view s, size_t& pos) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(pos);
  size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? lead : len == 2 ? (lead & 0x1F) : len == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (byte(pos + k) & 0x3F);
  pos += len;
  return cp;
}

std::string trimEnd(std::string_view s) {
  size_t keep = 0;
  for (size_t pos = 0; pos < s.size();) {
    char32_t cp = decodeAt(s, pos);
    if (!isJsSpace(cp)) keep = pos;
  }
  return std::string(s.substr(0, keep));
}

namespace {

template <typename Replace>
std::string replaceSpaceRuns(std::string_view s, Replace replace) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t cp = decodeAt(s, pos);
    if (!isJsSpace(cp)) {
      out.append(s.substr(start, pos - start));
      continue;
    }
    size_t runEnd = pos;
    bool hasLineFeed = cp == '\n';
    while (runEnd < s.size()) {
      size_t next = runEnd;
      char32_t c = decodeAt(s, next);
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
  return replaceSpaceRuns(s, [](std::string_view run, bool hasLineFeed) {
    return hasLineFeed ? std::string(" ") : std::string(run);
  });
}

std::string utf16Prefix(std::string_view s, size_t units) {
  size_t used = 0;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t next = pos;
    char32_t cp = decodeAt(s, next);
    size_t width = cp > 0xFFFF ? 2 : 1;
    if (used + width > units) break;
    used += width;
    pos = next;
  }
  return std::string(s.substr(0, pos));
}

}  // namespace velmora::documents::text
