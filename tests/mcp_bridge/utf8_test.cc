/*
 * Runs one table of byte strings through isValidUtf8 and compares each verdict with the expected
 * one; the rows sit on both sides of the limits UTF-8 sets, such as U+D7FF against U+D800.
 */
#include "src/mcp_bridge/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::mcp_bridge {
namespace {

TEST(Utf8Test, AcceptsWellFormedTextAndRefusesEveryIllFormedSequence) {
  const struct {
    const char* label;
    // Held as a std::string so that a row can carry an embedded NUL: the ASCII row passes an
    // explicit length of 3, where a bare literal would end at the NUL and test only "a".
    std::string bytes;
    bool valid;
  } cases[] = {
      {"empty", "", true},
      {"ASCII with NUL", std::string("a\0b", 3), true},
      {"two bytes", "\xc3\xa9", true},
      {"three bytes", "\xe2\x82\xac", true},
      {"four bytes", "\xf0\x9f\x98\x80", true},
      {"last code point U+10FFFF", "\xf4\x8f\xbf\xbf", true},
      {"last before surrogates U+D7FF", "\xed\x9f\xbf", true},
      {"first after surrogates U+E000", "\xee\x80\x80", true},
      {"lone continuation byte", "\x80", false},
      {"C0 overlong", "\xc0\x80", false},
      {"C1 overlong", "\xc1\xbf", false},
      {"three-byte overlong", "\xe0\x9f\xbf", false},
      {"four-byte overlong", "\xf0\x8f\xbf\xbf", false},
      {"surrogate U+D800", "\xed\xa0\x80", false},
      {"above U+10FFFF", "\xf4\x90\x80\x80", false},
      {"F5 lead", "\xf5\x80\x80\x80", false},
      {"FF byte", "\xff", false},
      {"truncated at the end", "ok\xe2\x82", false},
      {"ASCII in place of a continuation", "\xe2\x28\xa1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.label;
  }
}

}  // namespace
}  // namespace velmora::mcp_bridge
