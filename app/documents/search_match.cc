#include "app/documents/search_match.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/documents/search_text.h"
#include "app/store/project.h"

namespace velmora::documents {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Letters and digits of ASCII get a bit each; everything else shares the rest.
// Consecutive code points (one alphabet) land on different bits.
uint64_t charBit(UChar32 c) {
  if (c >= 'a' && c <= 'z') return uint64_t{1} << (c - 'a');
  if (c >= '0' && c <= '9') return uint64_t{1} << (26 + c - '0');
  return uint64_t{1} << (36 + static_cast<uint32_t>(c) % 28);
}

UChar32 foldCodePoint(UChar32 c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  if (U8_LENGTH(folded) != U8_LENGTH(c) || U16_LENGTH(folded) != U16_LENGTH(c)) return c;
  return folded;
}

// UTF-16 length of the valid UTF-8 in [0, bytes).
int32_t utf16Units(std::string_view text, size_t bytes) {
  int32_t units = 0;
  for (size_t i = 0; i < bytes; ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    units += (b & 0xC0) != 0x80;
    units += b >= 0xF0;
  }
  return units;
}

bool isWordDelimiter(UChar32 c) {
  switch (c) {
    case '-': case '_': case '/': case '.': case ',': case ':': case ';':
    case '(': case ')': case '[': case ']': case '{': case '}': case '\'': case '"':
      return true;
    default:
      return c >= 0 && isSearchSpace(static_cast<char32_t>(c));
  }
}

bool startsWord(std::string_view text, size_t byte) {
  if (byte == 0) return true;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(byte);
  UChar32 c;
  U8_PREV(s, 0, i, c);
  return isWordDelimiter(c);
}

// Each character of `query` taken in order from `haystack`, one range per taken
// character; false when the query is not a subsequence.
bool subsequenceMatch(const FoldedText& haystack, const FoldedText& query, MatchResult& result) {
  const auto* h = reinterpret_cast<const uint8_t*>(haystack.folded.data());
  const auto* q = reinterpret_cast<const uint8_t*>(query.folded.data());
  const auto hLength = static_cast<int32_t>(haystack.folded.size());
  const auto qLength = static_cast<int32_t>(query.folded.size());
  int32_t qi = 0;
  UChar32 wanted;
  U8_NEXT_UNSAFE(q, qi, wanted);
  int32_t unit = 0;
  for (int32_t hi = 0; hi < hLength;) {
    int32_t start = hi;
    UChar32 c;
    U8_NEXT(h, hi, hLength, c);
    int32_t width = U16_LENGTH(c < 0 ? kReplacement : c);
    if (c == wanted) {
      if (result.ranges.empty()) {
        result.firstByteStart = start;
        result.firstByteEnd = hi;
      }
      result.ranges.push_back({unit, unit + width});
      if (qi == qLength) return true;
      U8_NEXT_UNSAFE(q, qi, wanted);
    }
    unit += width;
  }
  return false;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  std::string out;
  out.reserve(text.size());
  for (int32_t i = 0; i < length;) {
    if (s[i] < 0x80) {
      out += static_cast<char>(s[i++]);
      continue;
    }
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

FoldedText foldForSearch(std::string_view text) {
  FoldedText out;
  out.folded.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    if (s[i] < 0x80) {
      c = s[i++];
    } else {
      U8_NEXT(s, i, length, c);
      if (c < 0) c = kReplacement;
      out.ascii = false;
    }
    UChar32 folded = foldCodePoint(c);
    uint8_t buffer[U8_MAX_LENGTH];
    int32_t written = 0;
    U8_APPEND_UNSAFE(buffer, written, folded);
    out.folded.append(reinterpret_cast<const char*>(buffer), written);
    out.length16 += U16_LENGTH(c);
    out.charMask |= charBit(folded);
  }
  return out;
}

std::optional<MatchResult> matchFolded(const FoldedText& haystack, const FoldedText& query) {
  if (query.folded.empty()) return std::nullopt;
  if ((query.charMask & ~haystack.charMask) != 0) return std::nullopt;
  MatchResult result;
  if (haystack.folded == query.folded) {
    result.score = kExactMatchScore;
    result.ranges.push_back({0, haystack.length16});
    result.firstByteEnd = haystack.folded.size();
    return result;
  }
  int base = 0;
  int32_t position = 0;
  const void* found = memmem(haystack.folded.data(), haystack.folded.size(), query.folded.data(),
                             query.folded.size());
  if (found != nullptr) {
    size_t byte = static_cast<const char*>(found) - haystack.folded.data();
    position = haystack.ascii ? static_cast<int32_t>(byte) : utf16Units(haystack.folded, byte);
    if (byte == 0) {
      base = kPrefixMatchBase;
    } else {
      base = startsWord(haystack.folded, byte) ? kWordStartMatchBase : kInnerMatchBase;
    }
    result.ranges.push_back({position, position + query.length16});
    result.firstByteStart = byte;
    result.firstByteEnd = byte + query.folded.size();
  } else if (haystack.length16 <= kSubsequenceMaxLength &&
             subsequenceMatch(haystack, query, result)) {
    base = kSubsequenceMatchBase;
    position = result.ranges.front().start;
  } else {
    return std::nullopt;
  }
  double coverage = static_cast<double>(query.length16) / haystack.length16 * kCoverageBonus;
  result.score = base + std::max(0, kEarlyMatchBonus - position) +
                 static_cast<int>(std::floor(coverage + 0.5));
  return result;
}

std::optional<MatchResult> matchScore(std::string_view haystack, std::string_view query) {
  return matchFolded(foldForSearch(validUtf8(haystack)), foldForSearch(store::trimText(query)));
}

}  // namespace velmora::documents
