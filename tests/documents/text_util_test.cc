// The JavaScript-like text helpers on well-formed text and on bytes that are
// not: an ill-formed subpart is one U+FFFD to them, as to the page, so it is
// never white space, never swallows the byte after it, and counts one unit.
#include "app/documents/text_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velmora::documents::text {
namespace {

TEST(TextUtil, WhiteSpaceAndLengthsAsThePageSeesThem) {
  using Fn = std::function<std::string(std::string_view)>;
  const Fn collapse = collapseSpaces;
  const Fn join = joinLines;
  const Fn trim = trimEnd;
  auto prefix = [](size_t units) { return Fn([units](std::string_view s) { return utf16Prefix(s, units); }); };
  const struct {
    const char* label;
    Fn fn;
    std::string in;
    std::string out;
  } cases[] = {
      {"runs become one space", collapse, "a \t\n\xE2\x80\x83 b", "a b"},
      {"a lead byte before a space stays", collapse, "a\xC2 b", "a\xC2 b"},
      {"an overlong space is not white space", collapse, "a\xC0\xA0\x62", "a\xC0\xA0\x62"},
      {"runs with a line feed join", join, "a \n b  c", "a b  c"},
      {"a lead byte before a line feed stays", join, "a\xC2\n b", "a\xC2 b"},
      {"trailing white space goes", trim, "a \xC2\xA0\n", "a"},
      {"a truncated sequence at the end stays", trim, "a \xE2\x80", "a \xE2\x80"},
      {"a surrogate pair is not split", prefix(2), "a\xF0\x9F\x98\x80", "a"},
      {"a pair fits whole", prefix(3), "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
      {"a truncated sequence is one unit", prefix(3), "ab\xF0\x9F\x98\x63", "ab\xF0\x9F\x98"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.fn(c.in), c.out) << c.label;
  }
}

}  // namespace
}  // namespace velmora::documents::text
