#include "app/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::core::utf8 {
namespace {

constexpr char32_t R = kReplacement;

std::u32string decodeAll(std::string_view s) {
  std::u32string out;
  for (size_t pos = 0; pos < s.size();) out += decode(s, pos);
  return out;
}

std::string encode(const std::u32string& codePoints) {
  std::string out;
  for (char32_t c : codePoints) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Every reader of the module on the same bytes: the code points decode()
// yields one after another, validity, and the UTF-16 length. Repair must
// give the bytes of exactly those code points.
TEST(Utf8, EveryIllFormedSubpartIsOneReplacement) {
  const struct {
    const char* label;
    std::string bytes;
    bool valid;
    std::u32string decoded;
    size_t utf16;
  } cases[] = {
      {"empty", "", true, U"", 0},
      {"ASCII with NUL", std::string("a\0b", 3), true, std::u32string(U"a\0b", 3), 3},
      {"two bytes", "\xC3\xA9", true, U"\u00E9", 1},
      {"three bytes", "\xE2\x82\xAC", true, U"\u20AC", 1},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", true, U"\U0001F600", 2},
      {"last code point", "\xF4\x8F\xBF\xBF", true, U"\U0010FFFF", 2},
      {"last before the surrogates", "\xED\x9F\xBF", true, U"\uD7FF", 1},
      {"noncharacter", "\xEF\xBF\xBE", true, U"\uFFFE", 1},
      {"a real replacement character", "\xEF\xBF\xBD", true, {R}, 1},
      {"lone continuation bytes", "\x80\xBF", false, {R, R}, 2},
      {"C0 and C1 never lead", "\xC0\xAF\xC1\xBF", false, {R, R, R, R}, 4},
      {"three-byte overlong", "\xE0\x80\xAF", false, {R, R, R}, 3},
      {"four-byte overlong", "\xF0\x8F\xBF\xBF", false, {R, R, R, R}, 4},
      {"surrogate", "\xED\xA0\x80", false, {R, R, R}, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, {R, R, R, R}, 4},
      {"F5 and FF never lead", "\xF5\xFF", false, {R, R}, 2},
      {"truncated three-byte at the end", "ok\xE2\x82", false, {'o', 'k', R}, 3},
      {"truncated four-byte at the end", "\xF0\x9F\x98", false, {R}, 1},
      // The byte that breaks a sequence is read again, never swallowed.
      {"ASCII in place of a continuation", "\xE2\x28\xA1", false, {R, '(', R}, 3},
      {"lead before a letter", "\xC3\x41", false, {R, 'A'}, 2},
      {"lead before a space", "\xC2 ", false, {R, ' '}, 2},
      {"truncated four-byte before a letter", "\xF0\x9F\x98\x61", false, {R, 'a'}, 2},
      {"mixed maximal subparts",
       "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
       false,
       {'a', R, R, R, 'b', R, 'c', R, R, 'd'},
       10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(decodeAll(c.bytes), c.decoded);
    EXPECT_EQ(isValid(c.bytes), c.valid);
    EXPECT_EQ(utf16Length(c.bytes), c.utf16);
    EXPECT_EQ(repair(c.bytes), c.valid ? c.bytes : encode(c.decoded));
  }
}

TEST(Utf8, DecodeStopsAtTheEndOfTheView) {
  // A sequence cut by the view is truncated even though its bytes follow in memory.
  const std::string full = "x\xE2\x82\xAC";
  std::string_view cut(full.data(), 3);
  size_t pos = 1;
  EXPECT_EQ(decode(cut, pos), R);
  EXPECT_EQ(pos, 3u);
}

TEST(Utf8, JavaScriptWhiteSpace) {
  for (char32_t c : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F,
                     0x3000, 0xFEFF}) {
    EXPECT_TRUE(isJsSpace(c)) << std::hex << static_cast<uint32_t>(c);
  }
  // Next to the set: zero-width space, Mongolian vowel separator (white space
  // only in old engines), next line, the controls around tab..CR, and U+FFFD.
  for (char32_t c : {0x08, 0x0E, 0x1F, 0x85, 0x180E, 0x200B, 0x2027, 0x202A, 0x205E, 0xFFFD}) {
    EXPECT_FALSE(isJsSpace(c)) << std::hex << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace velmora::core::utf8
