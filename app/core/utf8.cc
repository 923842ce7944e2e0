#include "app/core/utf8.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

namespace velmora::core::utf8 {

namespace {

// The code point at `pos`, negative for an ill-formed subpart; advances `pos`.
// U8_NEXT reads at most four bytes, so it gets a window of four: its int32_t
// offsets then stay small for a text of any length.
UChar32 next(std::string_view s, size_t& pos) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + pos;
  const auto length = static_cast<int32_t>(std::min<size_t>(s.size() - pos, U8_MAX_LENGTH));
  int32_t i = 0;
  UChar32 c;
  U8_NEXT(p, i, length, c);
  pos += static_cast<size_t>(i);
  return c;
}

bool isAscii(char byte) { return static_cast<unsigned char>(byte) < 0x80; }

// Offset of the first ill-formed subpart, or s.size().
size_t firstIllFormed(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    if (isAscii(s[pos])) {
      ++pos;
      continue;
    }
    const size_t start = pos;
    if (next(s, pos) < 0) return start;
  }
  return s.size();
}

}  // namespace

char32_t decode(std::string_view s, size_t& pos) {
  const UChar32 c = next(s, pos);
  return c < 0 ? kReplacement : static_cast<char32_t>(c);
}

bool isValid(std::string_view s) { return firstIllFormed(s) == s.size(); }

size_t utf16Length(std::string_view s) {
  size_t units = 0;
  for (size_t pos = 0; pos < s.size();) {
    if (isAscii(s[pos])) {
      ++units;
      ++pos;
      continue;
    }
    units += next(s, pos) > 0xFFFF ? 2 : 1;
  }
  return units;
}

std::string repair(std::string s) {
  size_t pos = firstIllFormed(s);
  if (pos == s.size()) return s;
  std::string out(s, 0, pos);
  out.reserve(s.size() + 2);
  while (pos < s.size()) {
    const size_t start = pos;
    if (next(s, pos) < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(s, start, pos - start);
    }
  }
  return out;
}

bool isJsSpace(char32_t cp) {
  if (cp < 0x80) return cp == 0x20 || (cp >= 0x09 && cp <= 0x0D);
  return cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

}  // namespace velmora::core::utf8
