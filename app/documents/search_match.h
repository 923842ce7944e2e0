// Match scoring of one query against one haystack: exact, prefix, word start,
// inside a word, then (for short haystacks) subsequence. Matching ignores case
// through Unicode simple case folding, so Cyrillic, Greek and accented Latin
// text match regardless of case.
//
// Positions and lengths are UTF-16 code units, the units the page's strings
// index by, so ranges can be applied to labels there unchanged.
//
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/utf8.h"

namespace velmora::documents {

inline constexpr int kExactMatchScore = 1000;
inline constexpr int kPrefixMatchBase = 800;
inline constexpr int kWordStartMatchBase = 600;
inline constexpr int kInnerMatchBase = 400;
inline constexpr int kSubsequenceMatchBase = 200;
// Bonus max(0, kEarlyMatchBonus - position) for matches near the start.
inline constexpr int kEarlyMatchBonus = 30;
// Bonus round(|query| / |haystack| * kCoverageBonus) for covering more of it.
inline constexpr int kCoverageBonus = 40;
// Longer haystacks are only searched for the query as a substring.
inline constexpr int kSubsequenceMaxLength = 80;

// [start, end) in UTF-16 code units.
struct MatchRange {
  int32_t start = 0;
  int32_t end = 0;
  friend bool operator==(const MatchRange&, const MatchRange&) = default;
};

struct MatchResult {
  int score = 0;
  std::vector<MatchRange> ranges;  // never empty
  // Byte offsets in the haystack of the first range, for cutting snippets.
  size_t firstByteStart = 0;
  size_t firstByteEnd = 0;
};

// A text prepared for matching: case-folded once, with what the scan needs.
// Folding maps code point to code point and keeps every UTF-8 and UTF-16
// length, so byte and unit offsets into the folded text are offsets into the
// original as well. (The few code points whose folded form would change
// length, such as the Kelvin sign, are kept as they are.) Invalid UTF-8
// bytes read as U+FFFD.
//
// FoldedView is one that lives elsewhere (such as in the index's one buffer).
struct FoldedView {
  std::string_view folded;
  int32_t length16 = 0;  // UTF-16 length
  bool ascii = true;
  uint64_t charMask = 0;  // one bit per character class present, for a fast reject
};

// One that owns its folded text.
struct FoldedText {
  std::string folded;
  int32_t length16 = 0;
  bool ascii = true;
  uint64_t charMask = 0;

  FoldedView view() const { return {folded, length16, ascii, charMask}; }
};

FoldedText foldForSearch(std::string_view text);

// The same, appended to `out` (the index keeps all its folded texts in one
// buffer). Returns the view's fields other than `folded`.
FoldedView appendFolded(std::string_view text, std::string& out);

// The score and the first range alone, without allocating: what a scan over
// many entries needs before it knows which hits it shows.
struct MatchSummary {
  int score = 0;
  MatchRange first;
  size_t firstByteStart = 0;
  size_t firstByteEnd = 0;
};
std::optional<MatchSummary> summarizeMatch(const FoldedView& haystack, const FoldedView& query);

// Scores `haystack` against `query` (the query is trimmed here). No value when
// they do not match, or the trimmed query is empty.
std::optional<MatchResult> matchScore(std::string_view haystack, std::string_view query);

// The same on prepared texts. REQUIRES: `query` folded from a trimmed query.
// `haystack` must be the folding of valid UTF-8 for `firstByte*` to index it.
std::optional<MatchResult> matchFolded(const FoldedView& haystack, const FoldedView& query);

// `text` with invalid UTF-8 sequences replaced by U+FFFD (returned as it is,
// without a copy, when it is valid already).
inline std::string validUtf8(std::string text) { return core::utf8::repair(std::move(text)); }

}  // namespace velmora::documents
