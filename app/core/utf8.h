// UTF-8 text read the way the page reads it. Stored names, ids and documents
// are UTF-8, but a file, a peer or an import can carry bytes that are not.
// Every reader here follows one rule for them, ICU's U8_NEXT: each maximal
// subpart of an ill-formed sequence (the longest prefix of a well-formed
// sequence, else one byte) is one U+FFFD. The JSON writer and browsers
// replace the same way, so a length or a hash computed here matches what the
// page computes on the string it receives.
//
// Well-formed means RFC 3629: no overlong forms, no surrogates (U+D800..
// U+DFFF), nothing above U+10FFFF, no truncated sequence. Noncharacters such
// as U+FFFE are well-formed.
//
// Pure; thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::core::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// The code point that starts at `pos`, advancing `pos` past it; for an
// ill-formed sequence U+FFFD, advancing past its maximal subpart.
// REQUIRES: pos < s.size().
char32_t decode(std::string_view s, size_t& pos);

bool isValid(std::string_view s);

// Length in UTF-16 code units, as JavaScript's `length` counts the decoded
// string: two for a code point above U+FFFF, one for any other code point
// and one for each ill-formed subpart.
size_t utf16Length(std::string_view s);

// `s` with each ill-formed subpart replaced by U+FFFD (EF BF BD); `s` itself,
// unchanged, when it is valid.
std::string repair(std::string s);

// White space for JavaScript's \s and String.prototype.trim: ASCII tab, line
// feed, vertical tab, form feed, carriage return and space, NBSP, BOM, the
// Unicode space separators and LS / PS.
bool isJsSpace(char32_t cp);

}  // namespace velmora::core::utf8
