#include "app/documents/search_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::documents {
namespace {

using Ranges = std::vector<MatchRange>;

TEST(MatchScore, ScoresEachKindOfMatch) {
  struct Case {
    const char* haystack;
    const char* query;
    int score;
    Ranges ranges;
  };
  const Case cases[] = {
      // Exact, ignoring case, with no bonus; the query is trimmed.
      {"plan", "Plan", 1000, {{0, 4}}},
      {"Plan", "  plan\t", 1000, {{0, 4}}},
      // Prefix: 800 + 30 + round(4/8*40).
      {"Planning", "plan", 850, {{0, 4}}},
      // Word start after a space: 600 + (30-8) + round(4/12*40 = 13.3).
      {"Project plan", "plan", 635, {{8, 12}}},
      // Word start after a delimiter, and after a no-break space.
      {"foo-plan", "plan", 646, {{4, 8}}},
      {"(plan)", "plan", 600 + 29 + 27, {{1, 5}}},
      {"foo\u00a0plan", "plan", 646, {{4, 8}}},
      // Inside a word: 400 + 27 + 20.
      {"Airplane", "plan", 447, {{3, 7}}},
      // The first occurrence counts even when a later one starts a word.
      {"airplane plan", "plan", 400 + 27 + 12, {{3, 7}}},
      // Subsequence: 200 + 30 + round(3/7*40 = 17.1), one range per letter.
      {"Project", "prj", 247, {{0, 1}, {1, 2}, {3, 4}}},
      // Cyrillic folds too: 600 + (30-7) + round(4/11*40 = 14.5).
      {"Проект План", "план", 638, {{7, 11}}},
      {"ПЛАН", "план", 1000, {{0, 4}}},
      {"Ёлка", "ЁЛ", 800 + 30 + 20, {{0, 2}}},
      // Positions count UTF-16 units: the rocket takes two.
      {"\U0001F680 launch", "LAUNCH", 600 + 27 + 27, {{3, 9}}},
      {"a\U0001F680b", "ab", 250, {{0, 1}, {3, 4}}},
      {"x\U0001F680y", "\U0001F680", 400 + 29 + 20, {{1, 3}}},
  };
  for (const Case& c : cases) {
    std::optional<MatchResult> m = matchScore(c.haystack, c.query);
    ASSERT_TRUE(m.has_value()) << c.haystack << " / " << c.query;
    EXPECT_EQ(m->score, c.score) << c.haystack << " / " << c.query;
    EXPECT_EQ(m->ranges, c.ranges) << c.haystack << " / " << c.query;
  }
}

TEST(MatchScore, RejectsNonMatches) {
  const std::string longTask = "p" + std::string(40, 'x') + "r" + std::string(39, 'x') + "j";  // 82 chars
  const std::string atLimit = "p" + std::string(39, 'x') + "r" + std::string(38, 'x') + "j";   // 80 chars
  EXPECT_FALSE(matchScore(longTask, "prj").has_value());
  EXPECT_TRUE(matchScore(atLimit, "prj").has_value());
  EXPECT_FALSE(matchScore("Project", "").has_value());
  EXPECT_FALSE(matchScore("Project", " \u3000 ").has_value());
  EXPECT_FALSE(matchScore("Project", "pjr").has_value());      // order matters
  EXPECT_FALSE(matchScore("plan", "planning").has_value());    // longer than the haystack
  EXPECT_FALSE(matchScore("", "a").has_value());
}

TEST(MatchScore, SubstringWinsOverSubsequenceAndInvalidBytesAreSafe) {
  std::optional<MatchResult> m = matchScore("pxlxaxn plan", "plan");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->ranges, (Ranges{{8, 12}}));
  // A stray byte reads as one replacement character and shifts nothing else.
  m = matchScore("\xff plan", "plan");
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->ranges, (Ranges{{2, 6}}));
}

TEST(MatchScore, FindsTheFirstOccurrenceAtEveryOffsetOfALongText) {
  // Long haystacks take the block-wise substring search; every offset, block
  // boundaries and the very end included, with near misses before the match.
  for (size_t m : {2u, 3u, 5u, 17u}) {
    const std::string needle = "q" + std::string(m - 2, 'w') + "e";
    const std::string nearMiss = "q" + std::string(m - 2, 'w') + "x";
    for (size_t p = 0; p + m <= 120; ++p) {
      std::string haystack(120, 'x');
      if (p >= m) haystack.replace(0, m, nearMiss);
      haystack.replace(p, m, needle);
      std::optional<MatchResult> match = matchScore(haystack, needle);
      ASSERT_TRUE(match.has_value()) << m << " at " << p;
      EXPECT_EQ(match->ranges, (Ranges{{static_cast<int32_t>(p), static_cast<int32_t>(p + m)}})) << m << " at " << p;
    }
    EXPECT_FALSE(matchScore(std::string(119, 'x') + "q", needle).has_value());
  }
}

TEST(FoldForSearch, KeepsLengthsSoOffsetsApplyToTheOriginal) {
  const char* samples[] = {"Straße ẞ", "K\u212A\u2126 Ω", "İstanbul", "ΣΊΣΥΦΟΣ", "Ⅻ ⓐ"};
  for (const char* sample : samples) {
    FoldedText folded = foldForSearch(sample);
    EXPECT_EQ(folded.folded.size(), std::string(sample).size()) << sample;
  }
  EXPECT_EQ(foldForSearch("ΣΊΣΥΦΟΣ").folded, "σίσυφοσ");
  EXPECT_EQ(foldForSearch("\U0001F680A").length16, 3);
  EXPECT_FALSE(foldForSearch("é").ascii);
}

}  // namespace
}  // namespace velmora::documents
