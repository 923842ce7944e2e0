/*
 * Folds text into a comparable form and scores one folded query against one folded haystack.
 * appendFolded produces the folded bytes together with the length, ASCII flag and character mask
 * that match relies on, so both sides must have gone through it. match rejects by mask first, then
 * tries equality, a substring through findIn and, in short haystacks, subsequenceMatch.
 * summarizeMatch and matchFolded both run match, without and with a range vector, so a hit scored
 * during a scan scores the same when matched again for its ranges.
 */
#include "app/documents/search_match.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/core/utf8.h"
#include "app/documents/search_text.h"
#include "app/records/project.h"

namespace velmora::documents {
namespace {

constexpr UChar32 kReplacement = 0xFFFD;

// Letters and digits of ASCII get a bit each; everything else shares the rest.
// Consecutive code points (one alphabet) land on different bits.
uint64_t charBit(UChar32 c) {
  if (c >= 'a' && c <= 'z') return uint64_t{1} << (c - 'a');
  if (c >= '0' && c <= '9') return uint64_t{1} << (26 + c - '0');
  // Bits 36 to 63, by code point modulo 28: a space (32) gives 32 % 28 = 4, so bit 40. Characters
  // 28 apart share a bit, so a set bit only means that the character may be present.
  return uint64_t{1} << (36 + static_cast<uint32_t>(c) % 28);
}

UChar32 foldCodePoint(UChar32 c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
  // Keeping the length is what lets offsets into folded text index the original. U+1E9E takes
  // three bytes and folds to U+00DF, which takes two, so it stays unfolded.
  if (U8_LENGTH(folded) != U8_LENGTH(c) || U16_LENGTH(folded) != U16_LENGTH(c)) return c;
  return folded;
}

bool isWordDelimiter(UChar32 c) {
  constexpr std::string_view kPunctuation = "-_/.,:;()[]{}'\"";
  // The range check comes before the cast to char, which would otherwise turn a larger code point
  // into an unrelated byte. A negative value, which U8_PREV gives for malformed bytes, is no
  // delimiter.
  if (c >= 0 && c < 0x80 && kPunctuation.find(static_cast<char>(c)) != std::string_view::npos) return true;
  return c >= 0 && isSearchSpace(static_cast<char32_t>(c));
}

bool startsWord(std::string_view text, size_t byte) {
  if (byte == 0) return true;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = static_cast<int32_t>(byte);
  UChar32 c;
  U8_PREV(s, 0, i, c);
  return isWordDelimiter(c);
}

// Each character of `query` taken in order from `haystack`; false when the
// query is not a subsequence. Fills the first range, and every range when
// `ranges` is given.
bool subsequenceMatch(const FoldedView& haystack, const FoldedView& query, MatchSummary& summary,
                      std::vector<MatchRange>* ranges) {
  const auto* h = reinterpret_cast<const uint8_t*>(haystack.folded.data());
  const auto* q = reinterpret_cast<const uint8_t*>(query.folded.data());
  const auto hLength = static_cast<int32_t>(haystack.folded.size());
  const auto qLength = static_cast<int32_t>(query.folded.size());
  int32_t qi = 0;
  UChar32 wanted;
  // The unsafe macros do no bounds or validity checks. They rely on the well-formed output of
  // appendFolded and on match having turned away an empty query.
  U8_NEXT_UNSAFE(q, qi, wanted);
  bool first = true;
  int32_t unit = 0;
  for (int32_t hi = 0; hi < hLength;) {
    const int32_t start = hi;
    UChar32 c;
    U8_NEXT_UNSAFE(h, hi, c);
    const int32_t width = U16_LENGTH(c);
    if (c == wanted) {
      if (first) {
        summary.first = {unit, unit + width};
        summary.firstByteStart = start;
        summary.firstByteEnd = hi;
        first = false;
      }
      // Each character gets its own range, even next to the previous one: "ab" in "xaxb" gives [1,
      // 2) and [3, 4). Ranges pushed before the query runs out of haystack stay in the vector, and
      // match clears them.
      if (ranges != nullptr) ranges->push_back({unit, unit + width});
      if (qi == qLength) return true;
      U8_NEXT_UNSAFE(q, qi, wanted);
    }
    unit += width;
  }
  return false;
}

// First position of `needle` in `haystack`. Most of a query's time goes
// here, over every document's text, so blocks of 16 bytes are tested at once
// for the needle's first and last byte, and only those candidates compared.
const char* findIn(std::string_view haystack, std::string_view needle) {
  const size_t m = needle.size();
  const size_t n = haystack.size();
  if (m == 0 || m > n) return m == 0 ? haystack.data() : nullptr;
  const char* h = haystack.data();
  if (m == 1) return static_cast<const char*>(std::memchr(h, needle[0], n));
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle[0]);
  const __m128i last = _mm_set1_epi8(needle[m - 1]);
  // The second load starts m - 1 bytes further on, so the bound covers its 16 bytes too. With n =
  // 20 and m = 3 one block runs (18 <= 20), and the loop after it tests positions 16 and 17.
  for (; i + 16 + m - 1 <= n; i += 16) {
    const __m128i blockFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
    const __m128i blockLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(first, blockFirst), _mm_cmpeq_epi8(last, blockLast))));
    while (mask != 0) {
      const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
      // The mask has already matched the first and last byte, so only the m - 2 between them are
      // compared; m is at least 2 here.
      if (std::memcmp(h + at + 1, needle.data() + 1, m - 2) == 0) return h + at;
      // Clears the lowest set bit. Candidates are taken from the lowest up, so the first that
      // compares equal is the leftmost occurrence.
      mask &= mask - 1;
    }
  }
#endif
  for (; i + m <= n; ++i) {
    if (h[i] == needle[0] && h[i + m - 1] == needle[m - 1] && std::memcmp(h + i, needle.data(), m) == 0) {
      return h + i;
    }
  }
  return nullptr;
}

std::optional<MatchSummary> match(const FoldedView& haystack, const FoldedView& query,
                                  std::vector<MatchRange>* ranges) {
  if (query.folded.empty()) return std::nullopt;
  // A query bit missing from the haystack rules out a substring and a subsequence alike. An empty
  // haystack has no bits, so it ends here and the coverage division below never sees a zero
  // length.
  if ((query.charMask & ~haystack.charMask) != 0) return std::nullopt;
  MatchSummary summary;
  if (haystack.folded == query.folded) {
    summary.score = kExactMatchScore;
    summary.first = {0, haystack.length16};
    summary.firstByteEnd = haystack.folded.size();
    if (ranges != nullptr) ranges->push_back(summary.first);
    return summary;
  }
  int base = 0;
  int32_t position = 0;
  const char* found = findIn(haystack.folded, query.folded);
  if (found != nullptr) {
    const size_t byte = static_cast<size_t>(found - haystack.folded.data());
    // Bytes and UTF-16 units coincide in ASCII text; otherwise the units before the match have to
    // be counted.
    position = static_cast<int32_t>(haystack.ascii ? byte : core::utf8::utf16Length(haystack.folded.substr(0, byte)));
    if (byte == 0) {
      base = kPrefixMatchBase;
    } else {
      // Only the leftmost occurrence is rated, even if a later one starts a word.
      base = startsWord(haystack.folded, byte) ? kWordStartMatchBase : kInnerMatchBase;
    }
    summary.first = {position, position + query.length16};
    summary.firstByteStart = byte;
    summary.firstByteEnd = byte + query.folded.size();
    if (ranges != nullptr) ranges->push_back(summary.first);
  } else if (haystack.length16 <= kSubsequenceMaxLength && subsequenceMatch(haystack, query, summary, ranges)) {
    base = kSubsequenceMatchBase;
    position = summary.first.start;
  } else {
    if (ranges != nullptr) ranges->clear();
    return std::nullopt;
  }
  const double coverage = static_cast<double>(query.length16) / haystack.length16 * kCoverageBonus;
  // The bonuses add at most 70 and the bases lie 200 apart, so a better kind of match outscores a
  // lesser one. "plan" in "my plan" gets 600 + (30 - 3) + round(4 / 7 * 40) = 650.
  summary.score = base + std::max(0, kEarlyMatchBonus - position) + static_cast<int>(std::floor(coverage + 0.5));
  return summary;
}

}  // namespace

FoldedView appendFolded(std::string_view text, std::string& out) {
  FoldedView stats;
  const size_t base = out.size();
  // Valid text folds to exactly this many bytes, so one resize is enough for it.
  out.resize(base + text.size());
  char* dest = out.data() + base;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t written = 0;
  for (int32_t i = 0; i < length;) {
    UChar32 c = s[i];
    if (c < 0x80) {
      ++i;
      if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
      dest[written++] = static_cast<char>(c);
      stats.length16 += 1;
      stats.charMask |= charBit(c);
      continue;
    }
    stats.ascii = false;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      // Only outside input that skipped validUtf8 gets here; the replacement
      // may be longer than the bytes it stands for.
      c = kReplacement;
      out.resize(out.size() + U8_MAX_LENGTH);
      // The resize may have moved the buffer, so the pointer is taken again.
      dest = out.data() + base;
    }
    const UChar32 folded = foldCodePoint(c);
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(dest), written, folded);
    stats.length16 += U16_LENGTH(c);
    stats.charMask |= charBit(folded);
  }
  // Drops the spare bytes that replacements reserved.
  out.resize(base + written);
  return stats;
}

FoldedText foldForSearch(std::string_view text) {
  FoldedText out;
  const FoldedView stats = appendFolded(text, out.folded);
  out.length16 = stats.length16;
  out.ascii = stats.ascii;
  out.charMask = stats.charMask;
  return out;
}

std::optional<MatchSummary> summarizeMatch(const FoldedView& haystack, const FoldedView& query) {
  return match(haystack, query, nullptr);
}

std::optional<MatchResult> matchFolded(const FoldedView& haystack, const FoldedView& query) {
  MatchResult result;
  std::optional<MatchSummary> summary = match(haystack, query, &result.ranges);
  if (!summary) return std::nullopt;
  result.score = summary->score;
  result.firstByteStart = summary->firstByteStart;
  result.firstByteEnd = summary->firstByteEnd;
  return result;
}

std::optional<MatchResult> matchScore(std::string_view haystack, std::string_view query) {
  // The temporaries that own the folded texts live until matchFolded returns, and its result holds
  // only ranges and offsets. The byte offsets refer to the repaired haystack, which differs from
  // the argument if that was not valid UTF-8.
  return matchFolded(foldForSearch(validUtf8(std::string(haystack))).view(),
                     foldForSearch(store::trimText(query)).view());
}

}  // namespace velmora::documents
