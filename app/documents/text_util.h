// Small UTF-8 text helpers with JavaScript's notion of white space and of
// string length (UTF-16 code units), so that names, titles and Markdown come
// out the same as the page computes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "app/core/utf8.h"

namespace velmora::documents::text {

using core::utf8::isJsSpace;
// core::utf8::decode: U+FFFD for each ill-formed subpart.
inline char32_t decodeAt(std::string_view s, size_t& pos) { return core::utf8::decode(s, pos); }

std::string trimEnd(std::string_view s);
// Every run of white space becomes one space.
std::string collapseSpaces(std::string_view s);
// Every run of white space that contains a line feed becomes one space.
std::string joinLines(std::string_view s);
// The longest prefix of at most `units` UTF-16 code units that does not split
// a surrogate pair.
std::string utf16Prefix(std::string_view s, size_t units);

}  // namespace velmora::documents::text
